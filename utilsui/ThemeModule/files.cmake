# The themed control kit: the theme and utility singletons and one file per control.
set(KORVANTA_THEME_MODULE_QML
    OkuButton.qml
    OkuFontText.qml
    OkuIconText.qml
    OkuImage.qml
    OkuText.qml
    OkuTheme.qml
    OkuUtilsFunc.qml)
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/OkuTheme.qml ${CMAKE_CURRENT_LIST_DIR}/OkuUtilsFunc.qml
    PROPERTIES QT_QML_SINGLETON_TYPE TRUE)
korvanta_add_module_qml(ThemeModule ${KORVANTA_THEME_MODULE_QML})
