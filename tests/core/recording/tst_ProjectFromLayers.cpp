/*
 * Checks how the layers present when a recording starts end up in its project: the name comes from
 * the first screen layer, each layer is written down as a snapshot, and a background layer's
 * colour or picture goes into the metadata, with the picture copied into the assets folder. The
 * tests build their layers with the Layers helper, run one function over them and compare the
 * result with literal values. RecordMetadata keeps its state from call to call, so some tests call
 * again to see what a failed or empty call leaves in place.
 */
#include "CapturedMessages.h"
#include "recording/InitialLayerSnapshots.h"
#include "sources/LayerInfo.h"
#include "sources/LayerListModel.h"
#include "project/RecordMetadata.h"
#include "recording/RecordingBackground.h"
#include "recording/RecordingProjectName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

const QDateTime kStart(QDate(2024, 3, 5), QTime(14, 7, 9));
const QString kTime = QStringLiteral("2024-03-05-14-07-09");
// QRect takes both corners as inclusive, so this is 800 x 600.
const QRect kRegion(QPoint(0, 0), QPoint(799, 599));
// A qrc URL; mid(3) in the tests cuts off the scheme name and leaves the ":/" path that QFile can
// open.
const QString kBuiltin = QStringLiteral("qrc:/korvanta_core/src/resources/background/1.jpg");

// Layers for one test; the list only borrows them.
class Layers
{
public:
    Layers()
        : model(nullptr)
    {
    }
    // Without an id the layer is named after its place, layer_1 for the first. The objects are
    // held by pointer, so those handed out stay valid while the vector grows.
    LayerInfo* add(LayerType type, const QString& id = QString())
    {
        owned.push_back(std::make_unique<LayerInfo>(id.isEmpty() ? QStringLiteral("layer_%1").arg(owned.size() + 1) : id,
                                                     type));
        return owned.back().get();
    }
    LayerInfo* screen(const QRect& region = QRect(), const QString& window = QString())
    {
        LayerInfo* layer = add(LayerType_Screen);
        layer->setSourceRegion(region);
        layer->setWindowName(window);
        return layer;
    }
    // Rows in the order given; null for a null row.
    LayerListModel* rows(const QList<LayerInfo*>& layers)
    {
        model.setLayers(layers);
        return &model;
    }

    // Declared before the model, so the model is destroyed first, while the layers it borrows
    // still exist.
    std::vector<std::unique_ptr<LayerInfo>> owned;
    LayerListModel model;
};

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The expected colorType is 1 for every kind of background, so it is no parameter.
void expectBackground(const BackgroundMetadata& b, int type, const QString& id, const QString& path,
                      const QString& colour)
{
    EXPECT_EQ(b.type, type);
    EXPECT_EQ(b.builtInImageId, id);
    EXPECT_EQ(b.backgroundImagePath, path);
    EXPECT_EQ(b.backgroundColor, colour);
    EXPECT_EQ(b.colorType, 1);
}

} // namespace

TEST(RecordingProjectName, FirstScreenLayerDecides)
{
    // Each case builds its rows on a fresh Layers, in list order. Null rows and layers that are no
    // screen are passed over. A window name counts only together with a region; without one the
    // layer is the whole display.
    struct Case { const char* name; std::function<QList<LayerInfo*>(Layers&)> rows; QString expected; };
    const Case cases[] = {
        {"whole display", [](Layers& l) { return QList<LayerInfo*> {l.screen()}; }, "Full Screen " + kTime},
        {"whole display with a window name",
         [](Layers& l) { return QList<LayerInfo*> {l.screen(QRect(), "Editor")}; }, "Full Screen " + kTime},
        {"region", [](Layers& l) { return QList<LayerInfo*> {l.screen(kRegion)}; }, "Custom " + kTime},
        {"window", [](Layers& l) { return QList<LayerInfo*> {l.screen(kRegion, "Editor")}; },
         "Window Editor " + kTime},
        {"camera first, then a window",
         [](Layers& l) { return QList<LayerInfo*> {l.add(LayerType_Camera), l.screen(kRegion, "Editor")}; },
         "Window Editor " + kTime},
        {"null row, then the whole display",
         [](Layers& l) { return QList<LayerInfo*> {nullptr, l.add(LayerType_Image), l.screen()}; },
         "Full Screen " + kTime},
        {"only the first screen layer counts",
         [](Layers& l) { return QList<LayerInfo*> {l.screen(kRegion), l.screen()}; }, "Custom " + kTime},
        {"camera only", [](Layers& l) { return QList<LayerInfo*> {l.add(LayerType_Camera)}; },
         "Recording " + kTime},
        {"no layers", [](Layers&) { return QList<LayerInfo*> {}; }, "Recording " + kTime},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Layers layers;
        EXPECT_EQ(RecordingProjectName::make(layers.rows(c.rows(layers)), kStart), c.expected);
    }
    // No list at all gives the same name as an empty one.
    EXPECT_EQ(RecordingProjectName::make(nullptr, kStart), "Recording " + kTime);
}

TEST(InitialLayerSnapshots, EveryLayerAsItStands)
{
    Layers layers;
    LayerInfo* screen = layers.screen(QRect(10, 20, 800, 600), "Editor");
    screen->setLayerName(QStringLiteral("Main screen"));
    screen->setGeometry(QRectF(0.1, 0.2, 0.5, 0.6));
    screen->setAnchor(QPointF(0.25, 0.75));
    screen->setRotation(15);
    screen->setOpacity(0.8);
    screen->setZIndex(3);
    screen->setIsVisible(false);
    screen->setCornerRadius(0.25);
    screen->setScreenIndex(1);
    screen->setVideoSize(QSize(1920, 1080));

    const LayerSnapshot s = InitialLayerSnapshots::create(*screen);
    EXPECT_EQ(s.layerId, screen->layerId());
    EXPECT_EQ(s.layerName, QStringLiteral("Main screen"));
    // 0 is a screen and 1, further down, a camera.
    EXPECT_EQ(s.layerType, 0);
    EXPECT_EQ(s.geometry, QRectF(0.1, 0.2, 0.5, 0.6));
    EXPECT_EQ(s.anchor, QPointF(0.25, 0.75));
    EXPECT_EQ(s.rotation, 15);
    EXPECT_EQ(s.opacity, 0.8);
    EXPECT_EQ(s.zIndex, 3);
    EXPECT_FALSE(s.isVisible);
    EXPECT_EQ(s.cornerRadius, 0.25);
    EXPECT_EQ(s.screenIndex, 1);
    EXPECT_EQ(s.cameraIndex, -1);
    EXPECT_EQ(s.videoSize, QSize(1920, 1080));
    EXPECT_EQ(s.sourceRegion, QRect(10, 20, 800, 600));
    EXPECT_EQ(s.orginSourceRegion, QRect(10, 20, 800, 600));
    // 2 stands for a window: the layer has both a region and a window name.
    EXPECT_EQ(s.screenCaptureMode, 2);
    EXPECT_FALSE(s.cameraMirror);
    EXPECT_EQ(s.cameraPosType, 8);

    LayerInfo* camera = layers.add(LayerType_Camera, QStringLiteral("FaceTime Camera"));
    camera->setCameraIndex(0);
    const LayerSnapshot c = InitialLayerSnapshots::create(*camera);
    EXPECT_EQ(c.layerType, 1);
    EXPECT_EQ(c.cameraIndex, 0);
    // No size was set on this layer, and the snapshot passes that on as an invalid QSize.
    EXPECT_FALSE(c.videoSize.isValid());
}

TEST(InitialLayerSnapshots, ScreenCaptureModes)
{
    Layers layers;
    // A region and a window name on a layer that is no screen must not change its mode, which
    // stays 0.
    LayerInfo* camera = layers.add(LayerType_Camera);
    camera->setSourceRegion(kRegion);
    camera->setWindowName(QStringLiteral("Editor"));
    struct Case { const char* name; LayerInfo* layer; int mode; };
    const Case cases[] = {
        {"whole display", layers.screen(), 0},
        {"whole display with a window name", layers.screen(QRect(), "Editor"), 0},
        {"region", layers.screen(kRegion), 1},
        {"window", layers.screen(kRegion, "Editor"), 2},
        {"camera", camera, 0},
        {"image", layers.add(LayerType_Image), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(InitialLayerSnapshots::create(*c.layer).screenCaptureMode, c.mode);
        EXPECT_EQ(InitialLayerSnapshots::create(*c.layer).orginSourceRegion, c.layer->sourceRegion());
    }
}

TEST(InitialLayerSnapshots, NullRowsSkippedButCounted)
{
    CapturedMessages messages;
    Layers layers;
    LayerInfo* camera = layers.add(LayerType_Camera);
    LayerInfo* screen = layers.screen();
    RecordMetadata project;
    // The null row gives no snapshot, but the log counts rows: 3 logged, 2 stored.
    InitialLayerSnapshots::record(layers.rows({camera, nullptr, screen}), &project);
    const QList<LayerSnapshot> snapshots = project.initialLayers();
    ASSERT_EQ(snapshots.size(), 2);
    EXPECT_EQ(snapshots.at(0).layerId, camera->layerId());
    EXPECT_EQ(snapshots.at(1).layerId, screen->layerId());
    EXPECT_EQ(messages.count(QtDebugMsg, QStringLiteral("[Session] 初始图层 3 个")), 1);

    // A null list leaves the stored snapshots alone instead of clearing them.
    InitialLayerSnapshots::record(nullptr, &project);
    EXPECT_EQ(project.initialLayers().size(), 2);
}

// Gives each test an empty assets folder and a new project. Source pictures live in a second
// folder, so a test can judge the copies by listing the assets folder.
class RecordingBackgroundTest : public ::testing::Test
{
protected:
    QString assets() const { return dir.path(); }
    LayerInfo* image(const QString& id, int type, const QString& path, const QString& backgroundId = QString())
    {
        LayerInfo* layer = layers.add(LayerType_Image, id);
        layer->setBackgroundType(type);
        layer->setImagePath(path);
        layer->setBackgroundId(backgroundId);
        return layer;
    }

    QTemporaryDir dir;
    QTemporaryDir sources;
    Layers layers;
    RecordMetadata project;
};

TEST_F(RecordingBackgroundTest, ColourNeedsNoCopy)
{
    // Type 2 is a colour: the picture path set here is ignored, neither stored nor copied.
    LayerInfo* layer = image(QStringLiteral("layer_3"), 2, kBuiltin);
    layer->setBackgroundColor(QStringLiteral("#FF8800"));
    RecordingBackground::apply(*layer, assets(), &project);
    expectBackground(project.background(), 2, QString(), QString(), QStringLiteral("#FF8800"));
    EXPECT_TRUE(QDir(assets()).isEmpty());
}

TEST_F(RecordingBackgroundTest, PicturesAreCopiedIntoTheAssets)
{
    // The comparisons below need real bytes here, as a file that cannot be opened also reads as
    // empty.
    const QByteArray builtin = readAll(kBuiltin.mid(3));
    ASSERT_FALSE(builtin.isEmpty());
    const QString userPicture = sources.filePath(QStringLiteral("holiday.photo.png"));
    ASSERT_TRUE(QFile::copy(kBuiltin.mid(3), userPicture));

    struct Case { const char* name; QString id; int type; QString source; QString copy; };
    // The copy is named after the layer id with the source's last suffix, so holiday.photo.png
    // becomes layer_5.png. A slash in the id turns into an underscore, which keeps the copy
    // directly in the assets folder, and a leading dot gets an underscore in front.
    const Case cases[] = {
        {"built-in picture by qrc URL", "layer_3", 1, kBuiltin, "layer_3.jpg"},
        {"built-in picture by resource path", "layer_4", 1, kBuiltin.mid(3), "layer_4.jpg"},
        {"the user's picture file", "layer_5", 3, userPicture, "layer_5.png"},
        {"an id with a slash", "my/bg", 3, userPicture, "my_bg.png"},
        {"an id with a leading dot", ".bg", 3, userPicture, "_.bg.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingBackground::apply(*image(c.id, c.type, c.source, "id-" + c.id), assets(), &project);
        const QString copy = QDir(assets()).filePath(c.copy);
        expectBackground(project.background(), c.type, "id-" + c.id, copy, QStringLiteral("#1E1E1E"));
        EXPECT_EQ(readAll(copy), builtin);
    }
    // Hidden files are listed too, so a copy with a leading dot would be counted. One file is
    // expected per case.
    EXPECT_EQ(QDir(assets()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 5);
}

TEST_F(RecordingBackgroundTest, CopyFailureKeepsTheEarlierBackground)
{
    // This background is applied first and has to survive the three calls that follow.
    LayerInfo* colour = image(QStringLiteral("layer_1"), 2, QString());
    colour->setBackgroundColor(QStringLiteral("#123456"));
    RecordingBackground::apply(*colour, assets(), &project);

    CapturedMessages messages;
    // A missing file and a missing resource each log one warning and change nothing.
    RecordingBackground::apply(*image("layer_2", 3, sources.filePath("gone.png")), assets(), &project);
    RecordingBackground::apply(*image("layer_3", 1, "qrc:/korvanta_core/none.jpg"), assets(), &project);
    EXPECT_EQ(messages.count(QtWarningMsg, QStringLiteral("[Session] 复制图片失败:")), 2);
    // An empty picture path leaves the background alone too; it comes after the count, so its log
    // is not checked.
    RecordingBackground::apply(*image("layer_4", 1, QString()), assets(), &project);
    expectBackground(project.background(), 2, QString(), QString(), QStringLiteral("#123456"));
    EXPECT_TRUE(QDir(assets()).isEmpty());
}

TEST_F(RecordingBackgroundTest, AnExistingCopyIsStillTheBackground)
{
    // A file already at the copy's path is kept with its old content, and the project still points
    // to it as the background.
    const QString copy = QDir(assets()).filePath(QStringLiteral("layer_3.jpg"));
    QFile existing(copy);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("copied before");
    existing.close();
    RecordingBackground::apply(*image("layer_3", 1, kBuiltin, "builtin-1"), assets(), &project);
    expectBackground(project.background(), 1, QStringLiteral("builtin-1"), copy, QStringLiteral("#1E1E1E"));
    EXPECT_EQ(readAll(copy), QByteArray("copied before"));
}
