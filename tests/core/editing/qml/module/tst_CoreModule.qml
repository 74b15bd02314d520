import QtQuick
import QtTest
import korvanta_core 1.0

TestCase {
    name: "CoreModule"

    function test_types_data() {
        return [
            { tag: "BackgroundColorListModel", source: "BackgroundColorListModel {}" },
            { tag: "BackgroundListModel", source: "BackgroundListModel {}" },
            { tag: "ClickEffectListModel", source: "ClickEffectListModel {}" },
            { tag: "CursorListModel", source: "CursorListModel {}" },
            { tag: "EditMetadata", source: "EditMetadata { width: 12; height: 7; visible: false }" },
            { tag: "ExcludeFromCapture", source: "ExcludeFromCapture {}" },
            { tag: "HistoryListModel", source: "HistoryListModel {}" },
            { tag: "PreviewOutput", source: "PreviewOutput { width: 12; height: 7; visible: false }" },
            { tag: "SubtitleListModel", source: "SubtitleListModel {}" },
        ]
    }

    function test_types(data) {
        const object = Qt.createQmlObject("import korvanta_core 1.0\n" + data.source, this, data.tag)
        verify(object !== null, data.tag)
        if (data.tag === "EditMetadata" || data.tag === "PreviewOutput") {
            compare(object.width, 12)
            compare(object.height, 7)
            compare(object.visible, false)
        }
        object.destroy()
    }

    function test_editorIsNotInTheModule() {
        let failed = false
        try {
            Qt.createQmlObject("import korvanta_core 1.0\nKorvantaEditor {}", this, "editor")
        } catch (e) {
            failed = true
        }
        verify(failed)
    }

    function test_editMetadataBeforeInit() {
        const item = Qt.createQmlObject("import korvanta_core 1.0\nEditMetadata {}", this, "defaults")
        compare(item.canvasSize, Qt.size(-1, -1))
        compare(item.cursorSize, 3)
        compare(item.showCursor, true)
        compare(item.muteSystem, true)
        compare(item.subtitleFontSize, 48)
        compare(item.cameraSize, 20)
        item.padding = 12
        compare(item.padding, 0)
        item.destroy()
    }

    function test_previewOutputProperties() {
        const item = Qt.createQmlObject("import korvanta_core 1.0\nPreviewOutput {}", this, "output")
        compare(item.fillMode, PreviewOutput.PreserveAspectFit)
        compare(item.outputType, PreviewOutput.OutputType_All)
        compare(item.cornerRadius, 1)
        item.cornerRadius = -2
        compare(item.cornerRadius, 0)
        item.cornerRadius = 7
        compare(item.cornerRadius, 1)
        item.destroy()
    }
}
