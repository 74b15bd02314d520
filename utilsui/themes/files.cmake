# The dark and light theme files that the theme binders of the widgets read.
set(KORVANTA_THEME_FILES)
foreach(theme Dark Light)
    foreach(file main CDropShadow CImage CLinearGradient CRectangle CTextArea CTextField CTextView)
        list(APPEND KORVANTA_THEME_FILES ${theme}/${file}.ini)
    endforeach()
endforeach()
korvanta_add_module_resources(themes ${KORVANTA_THEME_FILES})
