# The settings, history, about and update windows and the menu of their entries.
set(KORVANTA_SETTINGS_MODULE_QML
    SettingsWindow.qml
    GeneralSettingsPage.qml
    RecordingSettingsPage.qml
    ExportSettingsPage.qml
    FileSettingsLabel.qml
    SettingsTabBar.qml
    SettingsCaptionedComboBox.qml
    SubWindowTitleBar.qml
    MacSystemMenu.qml
    MacSystemEntriesMenu.qml
    HistoryProjectWindow.qml
    HistoryProjectItem.qml
    AboutWindow.qml
    CheckUpdateDialog.qml
    UsageEvents.qml)
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/UsageEvents.qml PROPERTIES QT_QML_SINGLETON_TYPE TRUE)
korvanta_add_module_qml(SettingsModule ${KORVANTA_SETTINGS_MODULE_QML})
