// The editing facade and the edit-settings item over a real project with its media.
#include "capture/FrameData.h"
#include "compose/ExportController.h"
#include "editing/EditMetadata.h"
#include "editing/KorvantaEditor.h"
#include "project/LayerType.h"
#include "project/RecordMetadata.h"
#include "subtitles/SubtitleGenerator.h"
#include "BarcodeProject.h"
#include "CapturedMessages.h"
#include "GlDriverPin.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Each test gets a fresh temporary folder, a project generated into it and an editor that already
// has this project open. Tests reach the live edit through project() and the bytes on disk through
// savedProject(), so they can tell a change in memory from a saved one.
class EditingFacadeTest : public ::testing::Test
{
protected:
    // A fatal assertion here keeps the test body from running, so the tests may take an open
    // project for granted. The GL drivers are pinned only after openProject, because pinning
    // covers what is loaded at that moment.
    void SetUp() override
    {
        ASSERT_TRUE(m_fixture.create(m_dir.path()));
        ASSERT_TRUE(m_editor.openProject(m_fixture.projectPath()));
        // The preview's compositor has its GL context now.
        pinLoadedGlDrivers();
    }

    // Dereferences the facade's current metadata without a check, so call it only while a project
    // is open. Fetch it anew after closing and reopening instead of keeping the reference.
    RecordMetadata& project() { return *m_editor.openProjectMetadata(); }

    // Changes the first screen layer of the open project.
    void editScreenLayer(const std::function<void(LayerSnapshot&)>& change)
    {
        // The loop works on copies of the layers, so the changed copy has to be written back under
        // its layerId or the edit would be lost.
        for (LayerSnapshot layer : project().initialLayers()) {
            if (layer.layerType == LayerType_Screen) {
                change(layer);
                project().setInitialLayer(layer.layerId, layer);
                return;
            }
        }
        // This failure returns from the helper only. The calling test carries on with the layer
        // unchanged.
        FAIL() << "no screen layer";
    }

    // Parses the file afresh on each call, so the result shows what was really written. A missing
    // or malformed file gives an empty object, in which lookups return default values.
    QJsonObject savedProject() const
    {
        QFile file(m_fixture.projectPath());
        file.open(QIODevice::ReadOnly);
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    // Members are destroyed in reverse order: the editor goes first and the folder last, so the
    // project's files outlive the editor that has them open.
    QTemporaryDir m_dir;
    BarcodeProject m_fixture;
    KorvantaEditor m_editor;
};

TEST_F(EditingFacadeTest, OpensOneProjectAndClosesIt)
{
    EXPECT_TRUE(m_editor.isProjectOpen());
    // A project opens paused, which is why closing it further down emits no pauseChanged.
    EXPECT_TRUE(m_editor.pause());
    EXPECT_EQ(m_editor.projectName(), QStringLiteral("Demo"));
    EXPECT_NE(m_editor.exportController(), nullptr);
    EXPECT_NE(m_editor.historyListModel(), nullptr);
    ASSERT_NE(m_editor.subtitleGenerator(), nullptr);
    EXPECT_NE(m_editor.subtitleGenerator()->subtitleListModel(), nullptr);
    // A second open is refused while a project is open, even for the same path, and the first one
    // stays open.
    EXPECT_FALSE(m_editor.openProject(m_fixture.projectPath()));
    EXPECT_TRUE(m_editor.isProjectOpen());

    QSignalSpy reduced(&m_editor, &KorvantaEditor::previewResolutionReducedChanged);
    QSignalSpy paused(&m_editor, &KorvantaEditor::pauseChanged);
    m_editor.closeProject();
    EXPECT_EQ(reduced.count(), 1);
    EXPECT_EQ(paused.count(), 0);
    EXPECT_TRUE(m_editor.pause());
    EXPECT_TRUE(m_editor.projectName().isEmpty());
    // Once closed, the facade hands out null objects and empty values, so callers must check these
    // pointers again after a close. Only metadataPath still names the last project.
    EXPECT_EQ(m_editor.exportController(), nullptr);
    EXPECT_EQ(m_editor.subtitleGenerator(), nullptr);
    EXPECT_EQ(m_editor.getCurrentPreviewCameraOutputRectNorm(), QRectF(0, 0, 0, 0));
    EXPECT_TRUE(m_editor.getCurrentPreviewFrameImageUrl().isNull());
    EXPECT_EQ(m_editor.metadataPath(), m_fixture.projectPath());
    // Closing with nothing open does nothing: the cleared spy must stay at zero.
    reduced.clear();
    m_editor.closeProject();
    EXPECT_EQ(reduced.count(), 0);

    // A project whose media are gone is refused before anything is made.
    for (const QString& name : QDir(m_fixture.assetsDir()).entryList(QDir::Files))
        if (name.endsWith(QStringLiteral(".m4a")))
            QFile::remove(QDir(m_fixture.assetsDir()).filePath(name));
    EXPECT_FALSE(m_editor.checkProjectResourcesExist(m_fixture.projectPath()));
    EXPECT_FALSE(m_editor.openProject(m_fixture.projectPath()));
    EXPECT_FALSE(m_editor.isProjectOpen());
}

TEST_F(EditingFacadeTest, DeliversFramesAndStillPictures)
{
    QList<QSize> sizes;
    // Serves as the connection's context object. It is declared after sizes and so destroyed
    // before it, which cuts the connection before the list that the lambda writes to is gone.
    QObject receiver;
    QObject::connect(&m_editor, &KorvantaEditor::updateFrame, &receiver, [&](FrameData* frame) {
        EXPECT_EQ(frame->getPlatformType(), QStringLiteral("linux"));
        EXPECT_NE(frame->getPlatformTextureHandle(), nullptr);
        sizes << frame->size();
        // The handler takes over each delivered frame and has to delete it; otherwise the frames
        // would pile up during playback.
        delete frame;
    });
    QSignalSpy times(&m_editor, &KorvantaEditor::updateRealTime);
    m_editor.seekToFrameByMs(700);
    // The time is reported within the seek call itself, so no waiting is needed here. The picture
    // comes later and needs the event loop, hence the qWaitFor below.
    ASSERT_EQ(times.count(), 1);
    EXPECT_EQ(times.at(0).at(0).toLongLong(), 700);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sizes.isEmpty(); }, 10000));
    EXPECT_EQ(sizes.first(), QSize(640, 360));

    // Playing: the sound device's clock reports the time. When the device's first requests
    // come late, the clock catches up at once and the play may end by itself: play again.
    qint64 played = -1;
    // A play that ended by itself leaves played at -1 and is tried again, up to three times. If no
    // attempt succeeds, the check after the loop fails because -1 is not above 700.
    for (int attempt = 0; attempt < 3 && played < 0; ++attempt) {
        m_editor.seekToFrameByMs(0);
        times.clear();
        QSignalSpy paused(&m_editor, &KorvantaEditor::pauseChanged);
        m_editor.togglePause();
        ASSERT_FALSE(m_editor.pause());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !times.isEmpty(); }, 8000));
        QTest::qWait(1000);
        if (m_editor.pause())
            continue;
        m_editor.togglePause();
        ASSERT_TRUE(m_editor.pause());
        // One signal for starting and one for pausing. The spy is created inside the loop, so
        // earlier attempts do not count.
        EXPECT_EQ(paused.count(), 2);
        // Measures the span between the first and the last reported time. The one-second wait
        // starts after the first report, so about 1000 is expected, and the limit of 700 leaves
        // room for coarse or late reports.
        played = times.last().at(0).toLongLong() - times.first().at(0).toLongLong();
    }
    EXPECT_GT(played, 700);

    QTest::qWait(300);
    const QString url = m_editor.getCurrentPreviewFrameImageUrl(false);
    ASSERT_TRUE(url.startsWith(QStringLiteral("data:image/png;base64,")));
    // The prefix "data:image/png;base64," is 22 characters long; what follows it is the encoded
    // picture.
    const QImage still = QImage::fromData(QByteArray::fromBase64(url.mid(22).toLatin1()), "PNG");
    EXPECT_EQ(still.size(), QSize(640, 360));
}

TEST_F(EditingFacadeTest, SettingsFollowTheProjectsRules)
{
    EditMetadata settings;
    settings.init(&m_editor);
    QSignalSpy refreshes(&settings, &EditMetadata::requestRefreshFrame);

    struct SizeCase
    {
        double written;
        double stored;
    };
    // The cursor size is kept within 1 to 8: 0.5 is raised to 1, 12 is lowered to 8 and 3 passes
    // unchanged.
    for (const SizeCase& c : {SizeCase{0.5, 1}, SizeCase{12, 8}, SizeCase{3, 3}}) {
        settings.setCursorSize(c.written);
        EXPECT_FLOAT_EQ(project().cursorScale(), float(c.stored)) << c.written;
    }
    QSignalSpy cursor(&settings, &EditMetadata::cursorSizeChanged);
    // The stored size is 3 from the last case. A difference this small counts as no change, so
    // nothing is signalled.
    settings.setCursorSize(3.000001);
    EXPECT_EQ(cursor.count(), 0);

    QSignalSpy padding(&settings, &EditMetadata::paddingChanged);
    // Padding is cut to a whole number: 12.9 is stored as 12, and 12.2 then also gives 12 and is
    // no change.
    settings.setPadding(12.9);
    EXPECT_EQ(project().canvasPadding(), 12);
    settings.setPadding(12.2);
    EXPECT_EQ(padding.count(), 1);
    settings.setPadding(50);
    settings.setPadding(50);
    EXPECT_EQ(project().canvasPadding(), 35);
    // The upper limit is 35. The signals come from 12.9 and from both writes of 50: the repeated
    // 50 signals again although the stored value stays at 35.
    EXPECT_EQ(padding.count(), 3);

    settings.setRoundCorner(25);
    EXPECT_DOUBLE_EQ(settings.roundCorner(), 25);
    EXPECT_GT(refreshes.count(), 0);
}

TEST_F(EditingFacadeTest, MuteAndClickEffectReachThePreview)
{
    // The preview plays and draws from the edit handed to it at a refresh: an edit that asks
    // for none would not be heard or seen until some other change.
    EditMetadata settings;
    settings.init(&m_editor);
    QSignalSpy refreshes(&settings, &EditMetadata::requestRefreshFrame);
    // Writing the opposite of the current value makes this a real change whatever the project
    // starts with.
    settings.setMuteSystem(!settings.muteSystem());
    EXPECT_EQ(refreshes.count(), 1);
    settings.setMuteMicro(!settings.muteMicro());
    EXPECT_EQ(refreshes.count(), 2);
    settings.setMuteMicro(settings.muteMicro());
    EXPECT_EQ(refreshes.count(), 2) << "no change, no refresh";
    // The click effect is chosen through its list model, not through a setter of the settings, yet
    // it must reach the project and ask for exactly one refresh as well.
    ASSERT_TRUE(settings.clickEffectListModel()->setSelectedByType(ClickEffectListModel::Ripple));
    EXPECT_EQ(project().clickEffectType(), int(ClickEffectListModel::Ripple));
    EXPECT_EQ(refreshes.count(), 3);
}

TEST_F(EditingFacadeTest, CanvasRatioFitsInsideTheCapture)
{
    EditMetadata settings;
    settings.init(&m_editor);
    struct RatioCase
    {
        QSize origin;
        EditEnums::CanvasRatioType ratio;
        QSize canvas;
    };
    // The canvas is the largest rectangle of the ratio that fits in the capture, with fractions
    // cut off. For 1000x1000 at 16:9 the height is 1000 * 9 / 16 = 562.5, so 562; for 1920x1080 at
    // 9:16 the width is 1080 * 9 / 16 = 607.5, so 607.
    const RatioCase cases[] = {
        {{1920, 1200}, EditEnums::Ratio16_9, {1920, 1080}},
        {{1000, 1000}, EditEnums::Ratio16_9, {1000, 562}},
        {{1920, 1080}, EditEnums::Ratio1_1, {1080, 1080}},
        {{1920, 1080}, EditEnums::Ratio9_16, {607, 1080}},
        {{1920, 1080}, EditEnums::Ratio4_5, {864, 1080}},
    };
    for (const RatioCase& c : cases) {
        // With capture mode 0 and a null source region, the original size is the layer's
        // videoSize, so each case can set it freely.
        editScreenLayer([&](LayerSnapshot& layer) {
            layer.screenCaptureMode = 0;
            layer.videoSize = c.origin;
            layer.sourceRegion = QRect();
        });
        // The detour over another ratio makes OriginalSize a change in each round, even if the
        // project already has it, so the canvas is worked out again from the layer just edited.
        settings.setCanvasRatioType(EditEnums::Ratio4_3);
        settings.setCanvasRatioType(EditEnums::OriginalSize);
        EXPECT_EQ(project().canvasSize(), c.origin);
        QSignalSpy ratio(&settings, &EditMetadata::canvasRatioTypeChanged);
        QSignalSpy canvas(&settings, &EditMetadata::canvasSizeChanged);
        settings.setCanvasRatioType(c.ratio);
        EXPECT_EQ(project().canvasSize(), c.canvas) << c.origin.width() << "x" << c.origin.height();
        EXPECT_EQ(ratio.count(), 1);
        // A new ratio is announced by canvasRatioTypeChanged alone, even though the canvas size
        // changes with it.
        EXPECT_EQ(canvas.count(), 0);
    }
}

TEST_F(EditingFacadeTest, CropRectIsInTheRecordedVideosPixels)
{
    EditMetadata settings;
    settings.init(&m_editor);
    editScreenLayer([](LayerSnapshot& layer) {
        layer.screenCaptureMode = 1;
        // A QRect built from two points includes both corners: 100 to 1099 is 1000 pixels wide and
        // 50 to 649 is 600 high.
        layer.orginSourceRegion = QRect(QPoint(100, 50), QPoint(1099, 649));
        layer.sourceRegion = layer.orginSourceRegion;
    });
    EXPECT_EQ(settings.canvasOriginSize(), QSize(1000, 600));
    EXPECT_EQ(settings.cropRect(), QRect(QPoint(0, 0), QPoint(999, 599)));
    settings.setCanvasRatioType(EditEnums::Ratio1_1);
    settings.setCanvasRatioType(EditEnums::OriginalSize);
    QSignalSpy crop(&settings, &EditMetadata::cropRectChanged);
    // The crop counts from the corner of the recorded region, while the layer stores it in the
    // region's own coordinates. Adding (100, 50) turns 10–509 by 10–309 into 110–609 by 60–359,
    // and the canvas becomes 500x300.
    settings.setCropRect(QRect(QPoint(10, 10), QPoint(509, 309)));
    EXPECT_EQ(crop.count(), 1);
    EXPECT_EQ(project().initialLayers().first().sourceRegion, QRect(QPoint(110, 60), QPoint(609, 359)));
    EXPECT_EQ(project().canvasSize(), QSize(500, 300));
    // Setting the same crop again is no change and must not signal.
    settings.setCropRect(QRect(QPoint(10, 10), QPoint(509, 309)));
    EXPECT_EQ(crop.count(), 1);
}

TEST_F(EditingFacadeTest, CustomBackgroundIsCopiedIntoTheAssets)
{
    EditMetadata settings;
    settings.init(&m_editor);
    const QString picture = m_dir.filePath(QStringLiteral("mine.png"));
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(picture));
    // The copy gets a fixed base name and keeps the suffix of the chosen picture.
    const QString copy = QDir(m_fixture.assetsDir()).filePath(QStringLiteral("custom_background.png"));

    QSignalSpy path(&settings, &EditMetadata::backgroundImagePathChanged);
    settings.setBackgroundImagePath(picture);
    EXPECT_EQ(path.count(), 1);
    EXPECT_EQ(settings.backgroundType(), EditMetadata::Image);
    EXPECT_EQ(project().background().type, 3);
    EXPECT_EQ(project().background().backgroundImagePath, copy);
    EXPECT_EQ(QImage(copy).pixel(0, 0), QColor(Qt::red).rgb());

    // Choosing the project's own copy again keeps it.
    settings.setBackgroundImagePath(copy);
    EXPECT_EQ(path.count(), 2);
    // Reads the pixel from disk again, which would show if copying the file onto itself had
    // emptied or removed it.
    EXPECT_EQ(QImage(copy).pixel(0, 0), QColor(Qt::red).rgb());
    EXPECT_EQ(project().background().backgroundImagePath, copy);

    const QString bare = m_dir.filePath(QStringLiteral("nosuffix"));
    ASSERT_TRUE(QFile::copy(picture, bare));
    settings.setBackgroundImagePath(bare);
    // Without a suffix the fixed name still ends in its dot.
    EXPECT_TRUE(QFile::exists(QDir(m_fixture.assetsDir()).filePath(QStringLiteral("custom_background."))));

    settings.setBackgroundImagePath(m_dir.filePath(QStringLiteral("missing.png")));
    // The suffixless picture and the missing one add only one signal between them. The missing
    // path is still what the settings report, though there was no file to copy.
    EXPECT_EQ(path.count(), 3);
    EXPECT_EQ(settings.backgroundImagePath(), m_dir.filePath(QStringLiteral("missing.png")));
}

TEST_F(EditingFacadeTest, SubtitleSwitchSavesAtOnce)
{
    EditMetadata settings;
    settings.init(&m_editor);
    const bool shown = settings.showSubtitle();
    // Writes the current value first and then the opposite. No saveToJson follows, so the new
    // value can be in the file only if the switch itself saved it.
    settings.setShowSubtitle(shown);
    settings.setShowSubtitle(!shown);
    EXPECT_EQ(savedProject().value(QStringLiteral("subtitle")).toObject().value(QStringLiteral("enabled")).toBool(),
              !shown);
}

// The preview draws the project's cues: the frame at a cue's time changes when the subtitles
// are switched off, a frame between cues does not.
TEST_F(EditingFacadeTest, PreviewShowsTheCueOfTheMoment)
{
    EditMetadata settings;
    settings.init(&m_editor);
    // Seeks, gives the preview 400 ms to draw the frame, then decodes the data URL. Grabbing
    // without the wait could return the picture of the previous position.
    const auto stillAt = [&](qint64 ms) {
        m_editor.seekToFrameByMs(ms);
        QTest::qWait(400);
        const QString url = m_editor.getCurrentPreviewFrameImageUrl(false);
        return QImage::fromData(QByteArray::fromBase64(url.mid(22).toLatin1()), "PNG");
    };
    // Each pair of stills shares one time, so only the subtitle switch differs between them.
    // updateSubtitle follows each switch to hand the change to the preview before the next still.
    settings.setShowSubtitle(true);
    m_editor.updateSubtitle();
    const QImage withCue = stillAt(800);
    const QImage betweenCues = stillAt(1450);
    settings.setShowSubtitle(false);
    m_editor.updateSubtitle();
    const QImage withoutCue = stillAt(800);
    const QImage betweenWithout = stillAt(1450);
    ASSERT_FALSE(withCue.isNull());
    ASSERT_EQ(withCue.size(), withoutCue.size());
    EXPECT_NE(withCue, withoutCue) << "the caption of \"First line\" is drawn";
    EXPECT_EQ(betweenCues, betweenWithout) << "nothing drawn between cues";
}

TEST_F(EditingFacadeTest, ClosedProjectIsNeverTouched)
{
    // The settings outlive the project on purpose: they stay bound to the facade, with no project
    // behind them after the close.
    EditMetadata settings;
    settings.init(&m_editor);
    settings.setProjectName(QStringLiteral("Renamed"));
    EXPECT_EQ(m_editor.projectName(), QStringLiteral("Renamed"));
    m_editor.closeProject();
    // Reads give the defaults and writes go nowhere once the facade let the project go.
    EXPECT_EQ(settings.canvasSize(), QSize(-1, -1));
    EXPECT_DOUBLE_EQ(settings.cursorSize(), 3.0);
    EXPECT_EQ(settings.videoClipListModel(), nullptr);
    settings.setPadding(20);
    settings.setCropRect(QRect(0, 0, 10, 10));
    EXPECT_FALSE(settings.saveToJson());
    EXPECT_DOUBLE_EQ(settings.padding(), 0);

    ASSERT_TRUE(m_editor.openProject(m_fixture.projectPath()));
    // The padding of 20 written while closed did not reach the project. The rename was never
    // saved, so the name is "Demo" again, and the same settings object follows the reopened
    // project without another init.
    EXPECT_EQ(project().canvasPadding(), 0);
    EXPECT_EQ(settings.projectName(), QStringLiteral("Demo"));
}

TEST_F(EditingFacadeTest, SaveReportsWhetherTheFileWasWritten)
{
    EditMetadata settings;
    settings.init(&m_editor);
    settings.setProjectName(QStringLiteral("Written"));
    EXPECT_TRUE(settings.saveToJson());
    EXPECT_EQ(savedProject().value(QStringLiteral("projectName")).toString(), QStringLiteral("Written"));

    // The project's folder gone (moved away, unmounted): the save says so.
    const QString folder = QFileInfo(m_fixture.projectPath()).path();
    // Renaming the folder makes the project path unwritable without touching the open edit.
    ASSERT_TRUE(QDir().rename(folder, folder + QStringLiteral("-moved")));
    settings.setProjectName(QStringLiteral("Lost"));
    EXPECT_FALSE(settings.saveToJson());
    ASSERT_TRUE(QDir().rename(folder + QStringLiteral("-moved"), folder));
    // The failed save kept the edit in memory, so once the folder is back a plain retry writes
    // "Lost".
    EXPECT_TRUE(settings.saveToJson());
    EXPECT_EQ(savedProject().value(QStringLiteral("projectName")).toString(), QStringLiteral("Lost"));
}

} // namespace

namespace {

// A layer "video" that is an FFmpeg playlist pulling in another file opens nothing: media
// named by a project are read only as local MP4 files.
TEST(EditingFacadeMedia, PlaylistInPlaceOfAVideoIsRefused)
{
    // These tests do without the shared fixture class because the project has to be altered before
    // the editor first opens it.
    QTemporaryDir dir;
    BarcodeProject fixture;
    ASSERT_TRUE(fixture.create(dir.path()));
    RecordMetadata project;
    ASSERT_TRUE(project.load(fixture.projectPath()));
    const QStringList videos = project.layerVideoPaths().values();
    ASSERT_EQ(videos.size(), 2);
    const QDir assets(project.assetsDir());
    QFile playlist(assets.filePath(videos.at(0)));
    ASSERT_TRUE(playlist.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The playlist points at the other layer's intact video, so the refusal cannot come from a
    // broken target.
    playlist.write("ffconcat version 1.0\nfile '" + assets.filePath(videos.at(1)).toUtf8() + "'\n");
    playlist.close();

    KorvantaEditor editor;
    // The resource check passes because a file of that name exists; it is openProject that turns
    // the content down.
    EXPECT_TRUE(editor.checkProjectResourcesExist(fixture.projectPath()));
    EXPECT_FALSE(editor.openProject(fixture.projectPath()));
    EXPECT_FALSE(editor.isProjectOpen());
}

// Media outside the project's folder still open, and the log names them.
TEST(EditingFacadeMedia, MediaOutsideTheProjectFolderAreLogged)
{
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    BarcodeProject fixture;
    ASSERT_TRUE(fixture.create(dir.path()));
    RecordMetadata project;
    ASSERT_TRUE(project.load(fixture.projectPath()));
    const QString moved = elsewhere.filePath(QStringLiteral("microphone.m4a"));
    ASSERT_TRUE(QFile::rename(QDir(project.assetsDir()).filePath(project.microphonePath()), moved));
    // The new absolute path is saved to the project file, since the editor loads its own metadata
    // from disk and does not see this object.
    project.setMicrophonePath(moved);
    ASSERT_TRUE(project.save());

    // Capturing has to start before the project is opened, as the warning is logged during
    // openProject.
    CapturedMessages log;
    KorvantaEditor editor;
    ASSERT_TRUE(editor.openProject(fixture.projectPath()));
    // The expected text says that a media file is not inside the project folder. One such warning,
    // and one naming the moved file, shows that the media left in place are not reported.
    EXPECT_EQ(log.count(QtWarningMsg, QStringLiteral("[Editor] 媒体文件不在项目目录内:")), 1);
    EXPECT_EQ(log.count(QtWarningMsg, moved), 1);
}

} // namespace
