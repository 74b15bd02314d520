/*
 * Exercises the layer record by itself, with its defaults, change signals and file stems, and then
 * the list model that presents such records as rows. The model borrows raw pointers, so the
 * fixture owns the records and they outlive their removal from the list. In the fixture tests a
 * QAbstractItemModelTester watches the model and stops the run when a change breaks Qt's rules for
 * item models. Stems link the two halves: the model refuses a layer whose stem matches one it
 * already holds, ignoring case.
 */
#include "sources/LayerListModel.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Records live outside the list, as the layer manager keeps them.
class LayerListTest : public ::testing::Test
{
protected:
    // The returned pointer stays valid until the fixture is torn down: when the vector grows it
    // moves the unique_ptrs, not the records they point to. Ids are not checked here, so tests can
    // create clashing records on purpose.
    LayerInfo* make(const QString& id, LayerType type = LayerType_Screen)
    {
        records.push_back(std::make_unique<LayerInfo>(id, type));
        return records.back().get();
    }

    LayerListModel model {nullptr};
    // Must be declared after model, because members are built in that order and the tester
    // inspects the model as soon as it is constructed.
    QAbstractItemModelTester tester {&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
    std::vector<std::unique_ptr<LayerInfo>> records;
};

// Gives the ids in row order. Every row is dereferenced, so the list must not contain an empty
// row.
QStringList idsOf(const LayerListModel& model)
{
    QStringList ids;
    for (const LayerInfo* layer : model.layers())
        ids.append(layer->layerId());
    return ids;
}

} // namespace

TEST(LayerInfo, NewRecordHasTheDocumentedDefaults)
{
    const LayerInfo layer(QStringLiteral("layer_1"), LayerType_Camera);
    EXPECT_EQ(layer.layerId(), QStringLiteral("layer_1"));
    EXPECT_EQ(layer.layerType(), LayerType_Camera);
    EXPECT_TRUE(layer.isVisible());
    EXPECT_EQ(layer.opacity(), 1.0);
    EXPECT_EQ(layer.geometry(), QRectF(0, 0, 1, 1));
    EXPECT_EQ(layer.anchor(), QPointF(0.5, 0.5));
    EXPECT_EQ(layer.screenIndex(), -1);
    EXPECT_EQ(layer.cameraIndex(), -1);
    EXPECT_EQ(layer.backgroundType(), 2);
    EXPECT_EQ(layer.backgroundColor(), QStringLiteral("#1E1E1E"));
    EXPECT_FALSE(layer.videoSize().isValid());
    // This is what a default QSize holds; it marks the size as not known, where (0, 0) would be a
    // valid size.
    EXPECT_EQ(layer.videoSize(), QSize(-1, -1));
    EXPECT_TRUE(layer.sourceRegion().isEmpty());
    // QRect stores its bottom right corner inclusively, so corners (0, 0) and (-1, -1) mean a
    // width of -1 - 0 + 1 = 0.
    EXPECT_EQ(layer.sourceRegion(), QRect(QPoint(0, 0), QPoint(-1, -1)));
    EXPECT_EQ(layer.windowHwnd(), 0);
    // QML borrows records from the list; it must never collect them.
    EXPECT_EQ(QQmlEngine::objectOwnership(const_cast<LayerInfo*>(&layer)), QQmlEngine::CppOwnership);
}

TEST(LayerInfo, SettersSignalOnlyRealChanges)
{
    LayerInfo layer(QStringLiteral("a"), LayerType_Screen);
    QSignalSpy opacity(&layer, &LayerInfo::opacityChanged);
    QSignalSpy geometry(&layer, &LayerInfo::geometryChanged);
    QSignalSpy region(&layer, &LayerInfo::sourceRegionChanged);
    QSignalSpy name(&layer, &LayerInfo::layerNameChanged);

    // The sum is a different double from 1.0, so a plain comparison would signal. The fuzzy one
    // tolerates a relative difference of about 1e-12, far more than 1e-15.
    layer.setOpacity(1.0 + 1e-15); // within Qt's fuzzy equality
    EXPECT_EQ(opacity.count(), 0);
    layer.setOpacity(0.5);
    layer.setOpacity(0.5);
    EXPECT_EQ(opacity.count(), 1);

    // Equal to the default geometry, so this call must stay silent and the next one accounts for
    // the single signal.
    layer.setGeometry(QRectF(0, 0, 1, 1));
    layer.setGeometry(QRectF(0.7, 0.7, 0.3, 0.3));
    EXPECT_EQ(geometry.count(), 1);

    // The default region is empty, so the first call is a change and the repeat is not.
    layer.setSourceRegion(QRect(100, 200, 640, 480));
    layer.setSourceRegion(QRect(100, 200, 640, 480));
    EXPECT_EQ(region.count(), 1);

    layer.setLayerName(QStringLiteral("屏幕 0"));
    layer.setLayerName(QStringLiteral("屏幕 0"));
    EXPECT_EQ(name.count(), 1);
}

TEST(LayerInfo, CornerRadiusIsClampedButComparedAsRequested)
{
    LayerInfo layer(QStringLiteral("a"), LayerType_Camera);
    QSignalSpy changed(&layer, &LayerInfo::cornerRadiusChanged);

    layer.setCornerRadius(1.5);
    EXPECT_EQ(layer.cornerRadius(), 1.0);
    // The first call stored 1.0 and signalled. This one compares the requested 1.5 with the stored
    // 1.0, finds a difference and signals again although the stored value stays the same, hence a
    // count of 2.
    layer.setCornerRadius(1.5); // 1.5 differs from the stored 1
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(layer.cornerRadius(), 1.0);
    layer.setCornerRadius(-0.2);
    EXPECT_EQ(layer.cornerRadius(), 0.0);
    // NaN compares false with everything, so a clamp made of plain comparisons could let it
    // through. The stored radius must remain a number between 0 and 1.
    layer.setCornerRadius(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(layer.cornerRadius(), 0.0);
    layer.setCornerRadius(0.25);
    EXPECT_EQ(layer.cornerRadius(), 0.25);
}

TEST(LayerInfo, FileStemIsOneSafeName)
{
    // Separators, reserved characters and control characters each become one underscore, while
    // spaces and non-ASCII letters stay. A leading dot gets an underscore in front, so no stem is
    // hidden or means a parent directory: "../../etc/passwd" first turns into ".._.._etc_passwd"
    // and then "_.._.._etc_passwd". An empty id still yields a usable name.
    const struct {
        QString id;
        QString stem;
    } cases[] = {
        {QStringLiteral("layer_1"), QStringLiteral("layer_1")},
        {QStringLiteral("摄像头 FaceTime HD-2"), QStringLiteral("摄像头 FaceTime HD-2")},
        {QStringLiteral("摄像头 /dev/video0"), QStringLiteral("摄像头 _dev_video0")},
        {QStringLiteral("../../etc/passwd"), QStringLiteral("_.._.._etc_passwd")},
        {QStringLiteral(".hidden"), QStringLiteral("_.hidden")},
        {QStringLiteral(".."), QStringLiteral("_..")},
        {QStringLiteral(""), QStringLiteral("_")},
        {QStringLiteral("a\\b:c*d?e\"f<g>h|i"), QStringLiteral("a_b_c_d_e_f_g_h_i")},
        {QStringLiteral("tab\there\nnul") + QChar(0), QStringLiteral("tab_here_nul_")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LayerInfo::fileStemOf(c.id), c.stem) << c.id.toStdString();
}

TEST(LayerInfo, OverlongIdsGiveDistinctStemsThatFitAFileName)
{
    // The two ids differ in their last character alone, so simply cutting them to length would
    // give both the same stem.
    const QString common = QString(150, QChar(0x6444)); // 450 bytes in UTF-8
    const QString a = LayerInfo::fileStemOf(common + QStringLiteral("a"));
    const QString b = LayerInfo::fileStemOf(common + QStringLiteral("b"));
    EXPECT_NE(a, b);
    // Common file systems allow 255 bytes for a name, counted in UTF-8 on Linux. With 200 for the
    // stem, ".jpeg" brings the total to 205 at most.
    EXPECT_LE(a.toUtf8().size(), 200);
    EXPECT_LE(b.toUtf8().size(), 200);

    // The stem really works as a file name, with the longest suffix the recorder adds.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(QDir(dir.path()).filePath(a + QStringLiteral(".jpeg")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << file.errorString().toStdString();
    // The file must lie directly in the temporary directory, which shows that the stem contributed
    // no path separator.
    EXPECT_EQ(QFileInfo(file.fileName()).dir().absolutePath(), QDir(dir.path()).absolutePath());
}

TEST_F(LayerListTest, RolesAndRoleNames)
{
    LayerInfo* layer = make(QStringLiteral("layer_1"), LayerType_Camera);
    layer->setLayerName(QStringLiteral("cam"));
    layer->setZIndex(999);
    layer->setGeometry(QRectF(0.7, 0.7, 0.3, 0.3));
    layer->setRotation(15);
    ASSERT_TRUE(model.addLayer(layer));

    const QHash<int, QByteArray> names = model.roleNames();
    EXPECT_EQ(names.size(), 9);
    const QModelIndex row = model.index(0);
    // Roles are written as numbers to pin their values: Qt::UserRole is 256, so the nine roles run
    // from 257 to 265.
    const struct {
        int role;
        QByteArray name;
        QVariant value;
    } roles[] = {
        {257, "layerId", QStringLiteral("layer_1")},   {258, "layerType", 1},
        {259, "layerName", QStringLiteral("cam")},      {260, "layerVisible", true},
        {261, "layerOpacity", 1.0},                     {262, "layerZIndex", 999},
        {263, "layerGeometry", QRectF(0.7, 0.7, 0.3, 0.3)}, {264, "layerAnchor", QPointF(0.5, 0.5)},
        {265, "layerRotation", 15.0},
    };
    for (const auto& r : roles) {
        EXPECT_EQ(names.value(r.role), r.name);
        EXPECT_EQ(model.data(row, r.role), r.value) << r.name.constData();
    }
    // Checked separately because QVariant can convert between numeric types when comparing, which
    // would hide an enum where a plain int is expected.
    EXPECT_EQ(model.data(row, 258).typeId(), QMetaType::Int);
    // 266 and 256 lie just outside the range of roles on either side and must give an invalid
    // value.
    EXPECT_FALSE(model.data(row, 266).isValid());
    EXPECT_FALSE(model.data(row, 256).isValid());
    // With one row, index(1) is already an invalid index.
    EXPECT_FALSE(model.data(model.index(1), 257).isValid());
    EXPECT_FALSE(model.data(QModelIndex(), 257).isValid());
}

TEST_F(LayerListTest, AddAndRemoveAnnounceOneRowAndTheCount)
{
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy count(&model, &LayerListModel::layerCountChanged);

    // A null pointer and an empty id are refused before any signal goes out, so views see no
    // half-made insertion.
    EXPECT_FALSE(model.addLayer(nullptr));
    EXPECT_FALSE(model.addLayer(make(QString())));
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_EQ(count.count(), 0);

    EXPECT_TRUE(model.addLayer(make(QStringLiteral("A"))));
    EXPECT_TRUE(model.addLayer(make(QStringLiteral("B"))));
    EXPECT_EQ(inserted.count(), 2);
    // Argument 1 of rowsInserted is the first new row: B is appended after A, at row 1.
    EXPECT_EQ(inserted.at(1).at(1).toInt(), 1);
    EXPECT_EQ(model.layerCount(), 2);

    EXPECT_FALSE(model.removeLayer(QString()));
    EXPECT_FALSE(model.removeLayer(QStringLiteral("nope")));
    EXPECT_EQ(removed.count(), 0);
    // Still the two signals from the additions; failed removals add none.
    EXPECT_EQ(count.count(), 2);

    // Fetched before the removal, because the model can no longer look it up afterwards.
    LayerInfo* a = model.getLayer(QStringLiteral("A"));
    EXPECT_TRUE(model.removeLayer(QStringLiteral("A")));
    EXPECT_EQ(removed.count(), 1);
    // Two additions and one removal make three.
    EXPECT_EQ(count.count(), 3);
    EXPECT_EQ(idsOf(model), QStringList {QStringLiteral("B")});
    EXPECT_EQ(a->layerId(), QStringLiteral("A")); // the list did not destroy it
}

TEST_F(LayerListTest, IdsAndTheirFileStemsStayUnique)
{
    // The slash becomes an underscore, so this layer occupies the stem cam_1.
    ASSERT_TRUE(model.addLayer(make(QStringLiteral("cam/1"))));
    EXPECT_FALSE(model.addLayer(make(QStringLiteral("cam/1"))));
    EXPECT_FALSE(model.addLayer(make(QStringLiteral("cam_1")))); // same file stem
    EXPECT_FALSE(model.addLayer(make(QStringLiteral("CAM_1")))); // same stem on a case-folding disk
    EXPECT_EQ(model.layerCount(), 1);

    // The id is new but its stem cam_1 is taken, so a number is appended. The original characters
    // stay in the id; only the stem is cleaned.
    const QString next = model.uniqueLayerId(QStringLiteral("cam:1"));
    EXPECT_EQ(next, QStringLiteral("cam:1_2"));
    ASSERT_TRUE(model.addLayer(make(next)));
    // cam/1 collides with cam_1 and cam/1_2 with cam_1_2, so the first free number is 3. An id
    // whose stem is free comes back unchanged, as the next check shows.
    EXPECT_EQ(model.uniqueLayerId(QStringLiteral("cam/1")), QStringLiteral("cam/1_3"));
    EXPECT_EQ(model.uniqueLayerId(QStringLiteral("layer_1")), QStringLiteral("layer_1"));

    QStringList stems;
    for (const LayerInfo* layer : model.layers())
        stems.append(layer->fileStem());
    // If two layers shared a stem, the list would now be shorter than the number of layers.
    stems.removeDuplicates();
    EXPECT_EQ(stems.size(), model.layerCount());
}

TEST_F(LayerListTest, UpdateReplacesTheRecordWithTheSameId)
{
    ASSERT_TRUE(model.addLayer(make(QStringLiteral("A"))));
    ASSERT_TRUE(model.addLayer(make(QStringLiteral("B"))));
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    // Has the id of an existing row but is another object with another type, so the row has to
    // switch to the new pointer.
    LayerInfo* replacement = make(QStringLiteral("B"), LayerType_Image);
    EXPECT_TRUE(model.updateLayer(replacement));
    EXPECT_EQ(model.layerInfoAt(1), replacement);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toModelIndex().row(), 1);
    // In dataChanged an empty role list means that all roles may have changed, which fits a
    // replaced record.
    EXPECT_TRUE(changed.at(0).at(2).value<QList<int>>().isEmpty());

    // An unknown id is refused, not added as a new row.
    EXPECT_FALSE(model.updateLayer(make(QStringLiteral("C"))));
    EXPECT_FALSE(model.updateLayer(nullptr));
    EXPECT_FALSE(model.updateLayer(make(QString())));
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(LayerListTest, ChangeZIndexSwapsTheTwoIndicesAndMovesTheRow)
{
    for (const char* id : {"A", "B", "C"}) {
        LayerInfo* layer = make(QString::fromLatin1(id));
        // The count is read before the layer is added, so A, B and C get the z indices 0, 1 and 2.
        layer->setZIndex(model.layerCount());
        ASSERT_TRUE(model.addLayer(layer));
    }
    QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);

    // A and C exchange z indices, 0 against 2, while A's row moves to the end and B keeps its 1.
    // The rows then read B, C, A with z indices 1, 0, 2, so row order and z order are not the same
    // thing.
    EXPECT_TRUE(model.changeLayerZIndex(0, 2));
    EXPECT_EQ(idsOf(model), (QStringList {QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("A")}));
    EXPECT_EQ(model.getLayer(QStringLiteral("A"))->zIndex(), 2);
    EXPECT_EQ(model.getLayer(QStringLiteral("B"))->zIndex(), 1);
    EXPECT_EQ(model.getLayer(QStringLiteral("C"))->zIndex(), 0);
    ASSERT_EQ(moved.count(), 1);
    // Argument 4 of rowsMoved is the destination row, counted as if the moved row were still in
    // its old place: target 2 becomes 3.
    EXPECT_EQ(moved.at(0).at(4).toInt(), 3); // destination is one past the target when moving down

    EXPECT_TRUE(model.changeLayerZIndex(2, 0)); // and the target itself when moving up
    EXPECT_EQ(idsOf(model), (QStringList {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    EXPECT_EQ(moved.at(1).at(4).toInt(), 0);

    // Moving a row onto itself succeeds without a signal, so the move count stays at 2. Rows
    // outside 0 to 2 are refused.
    EXPECT_TRUE(model.changeLayerZIndex(1, 1));
    EXPECT_FALSE(model.changeLayerZIndex(0, 3));
    EXPECT_FALSE(model.changeLayerZIndex(-1, 0));
    EXPECT_EQ(moved.count(), 2);
}

TEST_F(LayerListTest, LookUpsByIdAndRow)
{
    EXPECT_FALSE(model.hasLayerOfType(LayerType_Screen));
    ASSERT_TRUE(model.addLayer(make(QStringLiteral("bg"), LayerType_Image)));
    EXPECT_TRUE(model.hasLayerOfType(LayerType_Image));
    EXPECT_FALSE(model.hasLayerOfType(LayerType_Camera));
    EXPECT_EQ(model.getLayer(QString()), nullptr);
    EXPECT_EQ(model.getLayer(QStringLiteral("nope")), nullptr);
    // Rows just before and just past the single entry give null instead of failing.
    EXPECT_EQ(model.layerInfoAt(-1), nullptr);
    EXPECT_EQ(model.layerInfoAt(1), nullptr);
    EXPECT_EQ(model.layerInfoAt(0), model.getLayer(QStringLiteral("bg")));
}

TEST_F(LayerListTest, SetLayersResetsOnlyForAnotherList)
{
    LayerInfo* a = make(QStringLiteral("A"));
    LayerInfo* b = make(QStringLiteral("B"));
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy layers(&model, &LayerListModel::layersChanged);
    QSignalSpy count(&model, &LayerListModel::layerCountChanged);

    model.setLayers({a, b});
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(layers.count(), 1);
    EXPECT_EQ(count.count(), 1);

    // A new list with the same pointers in the same order counts as the same list, so views are
    // not reset for nothing.
    model.setLayers({a, b});
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(layers.count(), 1);

    // Order matters in the comparison: the same two records the other way round are another list.
    model.setLayers({b, a});
    EXPECT_EQ(reset.count(), 2);
    EXPECT_EQ(layers.count(), 2);
    EXPECT_EQ(count.count(), 1); // same number of rows

    model.setLayers({a, nullptr, b}); // rows may be empty; the roles then give nothing
    EXPECT_EQ(model.layerCount(), 3);
    EXPECT_FALSE(model.data(model.index(1), 257).isValid());

    // "A" and "a" clash because stems are compared without regard to case. The whole list is
    // turned down, and the three earlier rows stay in place.
    model.setLayers({a, make(QStringLiteral("a"))}); // clashing stems are refused
    EXPECT_EQ(model.layerCount(), 3);
}
