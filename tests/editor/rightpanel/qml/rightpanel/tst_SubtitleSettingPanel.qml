import QtQuick
import QtQuick.Dialogs
import QtTest
import korvanta_core 1.0
import KorvantaEditor 1.0

// The captions page: its pages through a run, the remembered choices, caption editing and
// seeking across cut and faster slices, size, position and the export of the caption file.
Item {
    id: root
    width: 1192
    height: 718

    EditorHarness {
        id: harness
    }

    SignalSpy { id: cueWrites; signalName: "subtitleDataChanged" }

    TestCase {
        id: testCase
        name: "SubtitleSettingPanel"
        when: windowShown

        readonly property var cues: [{ start: 200, end: 1400, text: "First line" },
                                     { start: 2600, end: 3900, text: "Second line" }]

        function find(name) { return findChild(harness.panel, name) }
        function page() { return find("subtitlePage") }
        function state() { return findChild(page(), "varItem") }
        function generator() { return KorvantaEditor.subtitleGenerator() }
        function entry(index) { return findChild(find("captionList"), "caption" + index) }
        function textArea(index) { return findChild(find("captionList"), "subtitleTextArea" + index) }

        function init() {
            gOkuSettings.setValue("subtitleLang", undefined)
            gOkuSettings.setValue("subtitleModel", undefined)
        }

        function cleanup() {
            if (!harness.panel)
                return
            const dialog = state().regenerateDialog
            if (dialog)
                dialog.finish()
            if (generator() && state().pageState >= 1 && state().pageState <= 3)
                generator().cancelSubtitleGeneration()
            harness.close()
        }

        function openPage(options) {
            verify(harness.open(options))
            harness.clickTab(testCase, 3)
            compare(harness.panel.typeTabSelIndex, 3)
            waitForRendering(harness.panel)
        }

        // A run that starts from page 0 but goes nowhere near the network or the real folders.
        function useModelServer(folder, repository) {
            const url = fixture.modelServerUrl()
            verify(url !== "", "the loopback model server runs")
            generator().modelRepositoryUrl = repository === undefined ? url : url.replace("/stall/", repository)
            gOkuSettings.aiModelDir = fixture.makeFolder(folder)
        }

        // Drags a slider's handle in eight moves; afterEachMove runs after each.
        function dragSlider(slider, fromValue, toValue, afterEachMove) {
            const handle = findChild(slider, "handle")
            const xOf = v => handle.width / 2 + (slider.width - handle.width) * (v - slider.from) / (slider.to - slider.from)
            mousePress(slider, xOf(fromValue), slider.height / 2)
            for (let i = 1; i <= 8; ++i) {
                mouseMove(slider, xOf(fromValue + (toValue - fromValue) * i / 8), slider.height / 2, -1, Qt.LeftButton)
                if (afterEachMove)
                    afterEachMove()
            }
            mouseRelease(slider, xOf(toValue), slider.height / 2)
        }

        function test_firstUseDownloadAndCancel() {
            openPage({ cues: false })
            compare(state().pageState, 0)
            compare(findChild(page(), "langName").text, "Auto")
            compare(state().modelTabSelIndex, 0)
            useModelServer("models-stalled")
            mouseClick(find("generateButton"))
            compare(state().pageState, 1)
            compare(gOkuSettings.value("subtitleLang"), "auto")
            compare(Number(gOkuSettings.value("subtitleModel")), 0)
            compare(generator().modelStoragePath, gOkuSettings.aiModelDir)
            tryCompare(generator(), "subtitleState", SubtitleGenerator.SubtitleState_Downloading, 10000)
            state().onDownloadProgress(100000, 400000)
            compare(find("progressText").text, "25%")
            compare(find("progressTitle").text, "Download\u00a0process")
            waitForRendering(harness.panel)
            grabImage(root).save(fixture.screenshotPath("rightpanel-captions-download"))
            mouseClick(find("cancelIcon"))
            compare(state().pageState, 0)
            compare(generator().subtitleState, SubtitleGenerator.SubtitleState_Idle, "the download was cancelled")
            verify(!fixture.fileExists(gOkuSettings.aiModelDir + "/ggml-base.bin.downloading"))
        }

        function test_missingModelShowsDownloadFailed() {
            openPage({ cues: false })
            useModelServer("models-missing", "/missing/")
            mouseClick(find("generateButton"))
            tryCompare(state(), "pageState", 2, 10000)
            compare(generator().subtitleState, SubtitleGenerator.SubtitleState_Failed)
            verify(find("retryModelButton").visible)
            compare(find("progressNote").text, "Download\u00a0failed")
            mouseClick(find("retryModelButton"))
            tryCompare(state(), "pageState", 2, 10000)
        }

        function test_rememberedChoicesAfterRegenerate() {
            gOkuSettings.setValue("subtitleLang", "english")
            gOkuSettings.setValue("subtitleModel", 1)
            openPage({})
            compare(state().pageState, 5, "the project has captions")
            compare(find("captionList").count, 2)
            verify(!find("choices").visible)
            harness.dialogPauses = 0
            mouseClick(find("regenerateButton"))
            const dialog = state().regenerateDialog
            verify(dialog)
            compare(harness.dialogPauses, 1)
            compare(dialog.width, harness.width - 4)
            tryCompare(dialog.panel, "opened", true, 3000)
            mouseClick(findChild(dialog.panel.contentItem, "regenerateButton"))
            compare(state().pageState, 0)
            tryCompare(dialog, "visible", false, 2000)
            verify(find("choices").visible)
            compare(findChild(page(), "langName").text, "English")
            compare(state().modelTabSelIndex, 1)
            compare(find("modelTab1").normalBorderColor, "#3b76ff")
            compare(find("captionList").count, 2, "the captions stay until a new run replaces them")
        }

        function test_statePages_data() {
            return [
                { tag: "idle", from: 3, state: 0, to: 0 },
                { tag: "mixing", from: 1, state: 1, to: 1 },
                { tag: "checking", from: 1, state: 2, to: 1 },
                { tag: "downloading", from: 1, state: 3, to: 1 },
                { tag: "loading", from: 1, state: 4, to: 3 },
                { tag: "transcribing", from: 3, state: 5, to: 3 },
                { tag: "completed", from: 3, state: 6, to: 5 },
                { tag: "failed on page 1", from: 1, state: 7, to: 2 },
                { tag: "failed on page 3", from: 3, state: 7, to: 4 }
            ]
        }

        function test_statePages(data) {
            openPage({ cues: false })
            state().pageState = data.from
            state().progressValue = 40
            state().onStateChanged(data.state)
            compare(state().pageState, data.to)
            if (data.from !== data.to)
                compare(state().progressValue, 0, "a new page starts its bar at 0")
        }

        function test_progressCallbacks_data() {
            return [
                { tag: "transcription", call: "onProgress", args: [0.426], value: 42 },
                { tag: "download", call: "onDownloadProgress", args: [1, 3], value: 33 },
                { tag: "download without a total", call: "onDownloadProgress", args: [5, 0], value: 0 },
                { tag: "download with an unknown total", call: "onDownloadProgress", args: [5, -1], value: 0 }
            ]
        }

        function test_progressCallbacks(data) {
            openPage({ cues: false })
            state().pageState = 1
            state()[data.call].apply(null, data.args)
            compare(state().progressValue, data.value)
        }

        function test_failureCallback_data() {
            return [
                { tag: "page 1", from: 1, to: 2 },
                { tag: "page 2", from: 2, to: 2 },
                { tag: "page 3", from: 3, to: 4 },
                { tag: "page 0", from: 0, to: 0 }
            ]
        }

        function test_failureCallback(data) {
            openPage({ cues: false })
            state().pageState = data.from
            state().onFailure("no")
            compare(state().pageState, data.to)
        }

        // Chooses a language row in the open language menu.
        function chooseLanguage(row) {
            mouseClick(find("langField"))
            const menu = find("subtitleLangMenu")
            tryCompare(menu, "opened", true, 2000)
            const rows = findChild(menu.contentItem, "rows")
            rows.positionViewAtIndex(row, ListView.Beginning)
            waitForRendering(rows)
            mouseClick(rows.itemAtIndex(row))
            tryCompare(menu, "visible", false, 2000)
        }

        // "english" with Small, the model downloaded from the loopback server: the bar moves
        // through the download and the transcription; the reopened project shows the captions
        // and "Re-generate" shows the choices of that run.
        function test_englishSmallDownloadedThenReopened() {
            openPage({ cues: false, microphoneMs: 95000 })
            const project = harness.projectPath
            chooseLanguage(1)
            compare(findChild(page(), "langName").text, "English")
            mouseClick(find("modelTab1"))
            compare(state().modelTabSelIndex, 1)
            generator().modelRepositoryUrl = fixture.serveModel(KorvantaEditor, "ggml-small.bin")
            verify(generator().modelRepositoryUrl !== "")
            gOkuSettings.aiModelDir = fixture.makeFolder("models-small")
            fixture.useTwoProcessors()
            // Every value the bar takes, with its page.
            const steps = []
            const record = () => steps.push([state().pageState, state().progressValue])
            state().progressValueChanged.connect(record)
            mouseClick(find("generateButton"))
            compare(gOkuSettings.value("subtitleLang"), "english")
            compare(Number(gOkuSettings.value("subtitleModel")), 1)
            // The bar caught on screen at two moments of the download and up to two of the
            // transcription: its fill as long as its percentage.
            const shots = { 1: [], 3: [] }
            const bar = find("progressBar")
            tryVerify(() => {
                const page = state().pageState
                const value = state().progressValue
                const taken = shots[page]
                if (taken !== undefined && value > 0 && value < 100 && taken.length < 2
                        && (taken.length === 0 || value > taken[taken.length - 1])) {
                    taken.push(value)
                    fuzzyCompare(bar.children[0].width, bar.width * value / 100, 1)
                    grabImage(root).save(fixture.screenshotPath("rightpanel-captions-"
                        + (page === 1 ? "download-" : "transcription-") + taken.length))
                }
                return page === 5
            }, 180000, "the captions are generated")
            state().progressValueChanged.disconnect(record)
            const moving = page => steps.filter(step => step[0] === page && step[1] > 0 && step[1] < 100)
                                           .map(step => step[1])
            verify(moving(1).length >= 3, "the download moves the bar: " + JSON.stringify(steps))
            verify(moving(3).length >= 2, "the transcription moves the bar: " + JSON.stringify(steps))
            for (const page of [1, 3]) {
                const values = moving(page)
                for (let i = 1; i < values.length; ++i)
                    verify(values[i] >= values[i - 1], "the bar only grows: " + JSON.stringify(steps))
            }
            compare(shots[1].length, 2)
            verify(shots[3].length >= 1)
            verify(fixture.fileExists(gOkuSettings.aiModelDir + "/ggml-small.bin"), "the model was put in place")
            const count = find("captionList").count
            verify(count > 0)

            verify(harness.open({ path: project }))
            harness.clickTab(testCase, 3)
            compare(state().pageState, 5, "the reopened project shows its captions")
            compare(find("captionList").count, count)
            mouseClick(find("regenerateButton"))
            const dialog = state().regenerateDialog
            tryCompare(dialog.panel, "opened", true, 3000)
            mouseClick(findChild(dialog.panel.contentItem, "regenerateButton"))
            tryCompare(dialog, "visible", false, 2000)
            compare(state().pageState, 0)
            compare(findChild(page(), "langName").text, "English")
            compare(state().modelTabSelIndex, 1)
            compare(find("modelTab1").normalBorderColor, "#3b76ff")
        }

        // The cancel icon of the generating page stops a running transcription: page 0, the
        // generator idle, and no captions come later.
        function test_cancelRunningTranscription() {
            openPage({ cues: false, microphoneMs: 95000 })
            generator().modelRepositoryUrl = fixture.modelServerUrl()
            gOkuSettings.aiModelDir = fixture.makeModelFolder("models-cancel")
            fixture.useTwoProcessors()
            mouseClick(find("generateButton"))
            tryVerify(() => state().pageState === 3 && state().progressValue > 0, 120000, "the transcription runs")
            compare(find("progressTitle").text, "Generating\u00a0subtitles")
            mouseClick(find("cancelIcon"))
            compare(state().pageState, 0)
            tryCompare(generator(), "subtitleState", SubtitleGenerator.SubtitleState_Idle, 10000)
            wait(1500)
            compare(state().pageState, 0, "no captions came after the cancel")
            verify(!generator().hasSubtitle)
        }

        // The real plug-in and a tiny model: from "Generate" to the captions.
        function test_generateThroughThePanel() {
            openPage({ cues: false })
            generator().modelRepositoryUrl = fixture.modelServerUrl()
            gOkuSettings.aiModelDir = fixture.makeModelFolder("models-tiny")
            verify(gOkuSettings.aiModelDir !== "")
            fixture.useTwoProcessors()
            const pages = []
            const record = () => pages.push(state().pageState)
            state().pageStateChanged.connect(record)
            mouseClick(find("generateButton"))
            tryCompare(state(), "pageState", 5, 120000)
            state().pageStateChanged.disconnect(record)
            compare(pages[pages.length - 1], 5)
            verify(pages.indexOf(3) > 0, "the transcription showed on page 3: " + pages)
            compare(generator().subtitleState, SubtitleGenerator.SubtitleState_Completed)
            verify(state().srtPath.endsWith("/out.srt"))
            verify(find("captionList").count > 0)
        }

        function test_clickSeeksAndOpens_data() {
            return [
                { tag: "as recorded", slices: [[0, 1500, 1], [1500, 4000, 1]], index: 1, seek: 2600 },
                { tag: "cut and faster slice before it", slices: [[0, 1500, 1], [2500, 4000, 2]], index: 1, seek: 1550 },
                { tag: "start in a removed part", slices: [[0, 1000, 1], [3000, 4000, 1]], index: 1, seek: 1000 },
                { tag: "first caption", slices: [[0, 1500, 1], [2500, 4000, 2]], index: 0, seek: 200 }
            ]
        }

        function test_clickSeeksAndOpens(data) {
            openPage({ slices: data.slices })
            harness.timeline.currentPosition = 3000
            const caption = entry(data.index)
            verify(caption)
            compare(findChild(caption, "captionTime").text,
                    data.index === 0 ? "00:00:00 - 00:00:01" : "00:00:02 - 00:00:03")
            mouseClick(caption, 20, 10)
            compare(state().idxSubtitleEdit, data.index)
            compare(state().idxSubtitleSel, data.index)
            compare(harness.timeline.currentPosition, data.seek)
            const area = textArea(data.index)
            verify(area.visible)
            verify(area.activeFocus)
            compare(area.text, cues[data.index].text)
            compare(area.cursorPosition, area.length)
        }

        function test_editCommits_data() {
            return [
                { tag: "press elsewhere, changed", type: "!", end: "press", writes: 1 },
                { tag: "press elsewhere, unchanged", type: "", end: "press", writes: 0 },
                { tag: "press on another caption", type: "!", end: "other", writes: 1 },
                { tag: "tab, changed", type: "!", end: "tab", writes: 1 },
                { tag: "press inside the text", type: "!", end: "inside", writes: 0 }
            ]
        }

        function test_editCommits(data) {
            openPage({})
            const captions = state().captions
            const srt = generator().subtitleFilePath
            const before = fixture.readFile(srt)
            cueWrites.target = captions
            cueWrites.clear()
            mouseClick(entry(0), 20, 10)
            const area = textArea(0)
            verify(area.activeFocus)
            for (let i = 0; i < data.type.length; ++i)
                keyClick(data.type[i])
            if (data.end === "press")
                mouseClick(find("captionSwitchRow"), 10, 10)
            else if (data.end === "other")
                mousePress(entry(1), 20, 10)
            else if (data.end === "tab")
                keyClick(Qt.Key_Tab)
            else
                mouseClick(area, 2, 2)
            wait(50)
            compare(cueWrites.count, data.writes)
            const stillEditing = data.end === "inside"
            compare(state().idxSubtitleEdit, stillEditing ? 0 : -1)
            compare(area.activeFocus, stillEditing)
            const text = captions.data(captions.index(0, 0), SubtitleListModel.Text)
            compare(text, data.writes ? "First line" + data.type : "First line")
            if (data.writes)
                verify(fixture.readFile(srt).indexOf("First line!") >= 0, "the caption file holds the edit")
            else
                compare(fixture.readFile(srt), before)
            if (data.end === "other")
                mouseRelease(entry(1), 20, 10)
            if (stillEditing) {
                mouseClick(find("captionSwitchRow"), 10, 10)
                wait(50)
                compare(cueWrites.count, 1, "committed once, by the press outside")
                compare(captions.data(captions.index(0, 0), SubtitleListModel.Text), "First line!")
            }
        }

        function test_markFollowsPlayHead() {
            openPage({ slices: [[0, 1500, 1], [2500, 4000, 2]] })
            // Timeline time, its recording time, the marked caption.
            const steps = [[300, 0], [1600, 1], [1540, 1], [400, 0], [1450, 0], [1560, 1], [2250, 1]]
            for (const step of steps) {
                harness.timeline.currentPosition = step[0]
                compare(state().idxSubtitleSel, step[1], "at " + step[0])
            }
            waitForRendering(harness.panel)
            grabImage(root).save(fixture.screenshotPath("rightpanel-captions-list"))
        }

        function test_sizeDragIsOneStep() {
            openPage({})
            harness.metadata.subtitleFontSize = 48
            const slider = findChild(find("captionSizeRow"), "slider")
            compare(slider.value, 48)
            const count = UndoManager.count
            // Each step of the drag is in the project file at once.
            const sizes = []
            dragSlider(slider, 48, 30, () => {
                sizes.push(harness.metadata.subtitleFontSize)
                compare(fixture.savedSubtitleFontSize(KorvantaEditor), harness.metadata.subtitleFontSize)
            })
            compare(sizes[0] < 48 && sizes[sizes.length - 1] === 30, true, "sizes on the way: " + sizes)
            compare(new Set(sizes).size, sizes.length, "each move a new size: " + sizes)
            compare(harness.metadata.subtitleFontSize, 30)
            compare(findChild(find("captionSizeRow"), "value").text, "30")
            compare(UndoManager.count, count + 1)
            UndoManager.undo()
            compare(harness.metadata.subtitleFontSize, 48)
        }

        function test_captionSwitch() {
            openPage({})
            const shown = harness.metadata.showSubtitle
            const count = UndoManager.count
            mouseClick(findChild(find("captionSwitchRow"), "switch"))
            compare(harness.metadata.showSubtitle, !shown)
            compare(UndoManager.count, count + 1)
        }

        function test_positionArrows_data() {
            return [
                { tag: "up at the top", y: 0.0, arrow: "positionUp", expected: 0.0 },
                { tag: "down at the bottom", y: 1.0, arrow: "positionDown", expected: 1.0 },
                { tag: "up", y: 0.5, arrow: "positionUp", expected: 0.45 },
                { tag: "down", y: 0.5, arrow: "positionDown", expected: 0.55 }
            ]
        }

        function test_positionArrows(data) {
            openPage({ subtitleY: data.y })
            const count = UndoManager.count
            mouseClick(find(data.arrow))
            fuzzyCompare(fixture.savedSubtitleY(KorvantaEditor), data.expected, 0.0001)
            compare(UndoManager.count, count, "not an undo step")
        }

        function test_exportSrt() {
            openPage({})
            const srt = state().srtPath
            compare(srt, generator().subtitleFilePath)
            const dialog = find("selectFolderDialog")
            mouseClick(find("exportSrtButton"))
            compare(String(dialog.currentFile).split("/").pop(), "out.srt", "the base name with the suffix")
            compare(dialog.defaultSuffix, "srt")
            compare(dialog.fileMode, FileDialog.SaveFile)
            dialog.dialog.reject()
            tryCompare(dialog, "visible", false, 2000)

            const content = fixture.readFile(srt)
            verify(content.indexOf("Second line") >= 0)
            const target = fixture.makeFolder("export") + "/mine.srt"
            verify(fixture.writeFile(target, "old"))
            dialog.selectFilesPath([target])
            compare(fixture.readFile(target), content, "an existing file is replaced")
            dialog.selectFilesPath([srt])
            compare(fixture.readFile(srt), content, "onto its own file nothing changes")
        }
    }
}
