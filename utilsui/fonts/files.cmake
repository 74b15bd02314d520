# Inter from Debian's fonts-inter, under the names the QML's font loaders use.
set(KORVANTA_INTER_DIR /usr/share/fonts/opentype/inter)
set(KORVANTA_FONT_FILES)
foreach(face SemiBold Bold Medium)
    set(file ${KORVANTA_INTER_DIR}/Inter-${face}.otf)
    if(NOT EXISTS ${file})
        message(FATAL_ERROR "Inter-${face}.otf not found in ${KORVANTA_INTER_DIR}: install fonts-inter")
    endif()
    list(APPEND KORVANTA_FONT_FILES ${file})
    set_source_files_properties(${file} PROPERTIES QT_RESOURCE_ALIAS fonts/Inter-${face}.ttf)
endforeach()
qt_target_qml_sources(KorvantaUtilsUI RESOURCES ${KORVANTA_FONT_FILES})

# "iconfont": the glyph font of the kit, made from Debian's Material Design Icons font.
set(KORVANTA_MDI_FONT /usr/share/fonts/truetype/materialdesignicons-webfont/materialdesignicons-webfont.ttf)
if(NOT EXISTS ${KORVANTA_MDI_FONT})
    message(FATAL_ERROR "${KORVANTA_MDI_FONT} not found: install fonts-materialdesignicons-webfont")
endif()
set(KORVANTA_ICONFONT ${CMAKE_CURRENT_BINARY_DIR}/fonts/iconfont.ttf)
# Debian's interpreter, where python3-fonttools is installed.
add_custom_command(OUTPUT ${KORVANTA_ICONFONT}
    COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/make_iconfont.py ${KORVANTA_MDI_FONT} ${KORVANTA_ICONFONT}
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/make_iconfont.py ${KORVANTA_MDI_FONT}
    COMMENT "Making the glyph font iconfont")
set_source_files_properties(${KORVANTA_ICONFONT} PROPERTIES GENERATED TRUE QT_RESOURCE_ALIAS fonts/iconfont.ttf)
qt_target_qml_sources(KorvantaUtilsUI RESOURCES ${KORVANTA_ICONFONT})
# Also copied into Resources/ beside bin/, where the programs register it at start-up.
set_property(GLOBAL PROPERTY KORVANTA_ICONFONT ${KORVANTA_ICONFONT})
