# Pictures of the module: the window-button glyphs at 1x and 2x
# (drawn by scripts/artwork/window_button_icons.py).
set(KORVANTA_IMAGE_FILES)
foreach(name close minimize maximize restore)
    foreach(suffix "" "@2x")
        list(APPEND KORVANTA_IMAGE_FILES system/icon_${name}${suffix}.png)
    endforeach()
endforeach()
korvanta_add_module_resources(images ${KORVANTA_IMAGE_FILES})
