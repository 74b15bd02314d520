# Pictures of the module: the window-button glyphs at 1x and 2x
# (drawn by scripts/artwork/window_button_icons.py) and the message-box pictures
# (scripts/artwork/message_icons.py).
set(KORVANTA_IMAGE_FILES tipsIcon.png error.png)
# The product logo and the waiting picture (scripts/artwork/product_pictures.py).
list(APPEND KORVANTA_IMAGE_FILES logo.png waiting.png)
foreach(name close minimize maximize restore)
    foreach(suffix "" "@2x")
        list(APPEND KORVANTA_IMAGE_FILES system/icon_${name}${suffix}.png)
    endforeach()
endforeach()
korvanta_add_module_resources(images ${KORVANTA_IMAGE_FILES})
