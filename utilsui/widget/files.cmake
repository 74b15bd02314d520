# The widget set: themed C-prefixed items and the E-prefixed shapes and controls.
set(KORVANTA_WIDGET_QML
    CBorderImage.qml
    CChartView.qml
    CDropShadow.qml
    CImage.qml
    CLinearGradient.qml
    CProgressBar.qml
    CRectangle.qml
    CRoundRectangle.qml
    CSlider.qml
    CTabView.qml
    CTextArea.qml
    CTextField.qml
    CTextView.qml
    CToolTip.qml
    CValueTips.qml
    CVolumeSlider.qml
    EBorderRadius.qml
    ECheckBox.qml
    ECheckBoxAnim.qml
    ECircleProgressBar.qml
    ECombox.qml
    EDoubleClick.qml
    EDrawButton.qml
    ELoadingAnimSpin.qml
    EPopup.qml
    EProgressAnim.qml
    ERoundImage.qml
    ERoundShape.qml
    ESwitch.qml
    ETextLink.qml
    MouseStateArea.qml)
korvanta_add_module_qml(widget ${KORVANTA_WIDGET_QML})
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/MouseStateArea.qml PROPERTIES QT_QML_INTERNAL_TYPE TRUE)
