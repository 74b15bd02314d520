/*
 * Checks the editable lists of slices, zoom events and camera clips that a project owns, together
 * with the clip values they hold. Rows are created from maps of named properties and changed by
 * property name or by role, and the tests count the signals each change sends. One shared routine
 * runs the same row rules on all three models; the other tests cover what differs between them:
 * defaults, signals on assignment, and the JSON form. The models are borrowed from the project, so
 * it must outlive each pointer and checker made from it.
 */
#include "project/CameraClipListModel.h"
#include "project/LayerType.h"
#include "project/RecordMetadata.h"
#include "project/VideoClipListModel.h"
#include "project/ZoomEventListModel.h"

#include <QAbstractItemModelTester>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <cmath>

namespace {
QJsonObject parse(const char* text)
{
    // Text that does not parse as a JSON object gives an empty object, so a typing error in a
    // test's JSON shows up as read defaults and not as a parse failure.
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// Every list model runs under Qt's model checker, which aborts on any broken contract.
template<typename Model>
void exerciseRows(Model* model)
{
    // The checker and the spies are attached before the first insert, so they see every row change
    // from the start.
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy count(model, SIGNAL(countChanged()));
    QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);

    model->insert(0, {{QStringLiteral("elementId"), QStringLiteral("a")}});
    model->insert(1, {{QStringLiteral("elementId"), QStringLiteral("c")}});
    // Inserting at 1 pushes "c" down, giving a, b, c. An index equal to the count appends; one
    // past that, or a negative one, is refused without a countChanged.
    model->insert(1, {{QStringLiteral("elementId"), QStringLiteral("b")}});
    model->insert(model->count() + 1, {}); // beyond the end
    model->insert(-1, {});
    ASSERT_EQ(model->count(), 3);
    EXPECT_EQ(count.count(), 3);
    EXPECT_EQ(model->get(1).value(QStringLiteral("elementId")), QStringLiteral("b"));
    EXPECT_TRUE(model->get(-1).isEmpty());
    EXPECT_TRUE(model->get(3).isEmpty());
    // The roles run without gaps from Qt::UserRole + 1, so the values just below and just above
    // that range must give an invalid variant.
    EXPECT_FALSE(model->data(model->index(0, 0), Qt::UserRole).isValid());
    EXPECT_FALSE(model->data(model->index(0, 0), Qt::UserRole + 1 + int(model->roleNames().size())).isValid());
    // 35 is selectable (1) + editable (2) + enabled (32).
    EXPECT_EQ(int(model->flags(model->index(0, 0))), 35);
    EXPECT_EQ(model->flags(QModelIndex()), Qt::NoItemFlags);
    // A flat list must report no children under a valid row, or a view would treat it as a tree.
    EXPECT_EQ(model->rowCount(model->index(0, 0)), 0);
    EXPECT_EQ(model->get(0).keys().size(), model->roleNames().size());

    // Unknown keys and the id still refresh the row; a row out of range does nothing.
    changed.clear();
    model->setProperty(0, QStringLiteral("elementId"), QStringLiteral("x"));
    model->setProperty(0, QStringLiteral("nonsense"), 1);
    model->setProperty(3, QStringLiteral("startTime"), 5);
    model->setProperty(-1, QStringLiteral("startTime"), 5);
    ASSERT_EQ(changed.count(), 2);
    // Argument 2 of dataChanged is the list of roles; an empty list tells views that any role may
    // have changed.
    EXPECT_TRUE(changed.at(0).at(2).value<QList<int>>().isEmpty());
    EXPECT_EQ(model->get(0).value(QStringLiteral("elementId")), QStringLiteral("a"));
    // setData is stricter than setProperty: writing the id role returns false and sends no signal.
    EXPECT_FALSE(model->setData(model->index(0, 0), QStringLiteral("x"), Qt::UserRole + 1));
    EXPECT_EQ(changed.count(), 2);

    EXPECT_TRUE(model->setData(model->index(1, 0), 1500, Qt::UserRole + 2));
    EXPECT_EQ(changed.last().at(2).value<QList<int>>(), QList<int>{Qt::UserRole + 2});
    EXPECT_EQ(model->get(1).value(QStringLiteral("startTime")).toLongLong(), 1500);

    // Removal is clipped at the end, in one notification.
    count.clear();
    model->remove(3);
    model->remove(0, 0);
    // With three rows, 100 rows from index 1 are cut to rows 1 and 2, the first and last row that
    // rowsRemoved reports below. The two calls before it, an index past the end and a count of
    // zero, change nothing and send nothing.
    model->remove(1, 100);
    ASSERT_EQ(model->count(), 1);
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed.at(0).at(1).toInt(), 1);
    EXPECT_EQ(removed.at(0).at(2).toInt(), 2);
    EXPECT_EQ(count.count(), 1);
    model->remove(0, std::numeric_limits<int>::max());
    EXPECT_EQ(model->count(), 0);
}
} // namespace

TEST(ClipListModels, EveryModelKeepsTheRowContract)
{
    // A fresh project starts with all three lists empty, as the shared routine needs.
    RecordMetadata project;
    exerciseRows(project.videoClipListModel().data());
    exerciseRows(project.zoomEventListModel().data());
    exerciseRows(project.cameraClipListModel().data());
}

TEST(ClipListModels, SliceRolesSpeedAndRemovalById)
{
    RecordMetadata project;
    VideoClipListModel* slices = project.videoClipListModel().data();
    QAbstractItemModelTester tester(slices, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // 257 is Qt::UserRole + 1. The names are also the keys that insert, get and setProperty use.
    EXPECT_EQ(slices->roleNames(),
              (QHash<int, QByteArray>{{257, "elementId"}, {258, "startTime"}, {259, "endTime"}, {260, "speed"}}));

    slices->insert(0, {});
    const QVariantMap empty = slices->get(0);
    EXPECT_EQ(empty.value(QStringLiteral("elementId")), QString());
    EXPECT_EQ(empty.value(QStringLiteral("startTime")).toLongLong(), 0);
    EXPECT_EQ(empty.value(QStringLiteral("speed")).toDouble(), 1.0);
    // Times must stay 64-bit in the map; a comparison by value alone would not notice a narrower
    // type.
    EXPECT_EQ(empty.value(QStringLiteral("startTime")).typeId(), QMetaType::LongLong);

    QSignalSpy speed(slices, &VideoClipListModel::clipSpeedChanged);
    QSignalSpy changed(slices, &QAbstractItemModel::dataChanged);
    // This spy is tied to the element inside the model's list, and adding rows may move elements.
    // That is why it is made after the insert and read before addClip is called.
    QSignalSpy clipSpeed(&slices->clips()[0], &VideoClip::speedChanged);
    slices->setProperty(0, QStringLiteral("speed"), 1.0);
    // The model's signal reports the request, while the clip's own speedChanged reports a real
    // change; setting 1.0 over 1.0 sends only the first.
    ASSERT_EQ(speed.count(), 1); // announced though unchanged
    EXPECT_EQ(speed.at(0).at(1).toDouble(), 1.0);
    EXPECT_EQ(clipSpeed.count(), 0);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(slices->setData(slices->index(0, 0), 2.5, 260));
    EXPECT_EQ(speed.count(), 2);
    EXPECT_EQ(clipSpeed.count(), 1);
    slices->setProperty(0, QStringLiteral("speed"), std::nan(""));
    slices->setProperty(0, QStringLiteral("speed"), std::nan(""));
    // One signal from 2.5 plus one for each NaN, since NaN never compares equal, even to itself.
    EXPECT_EQ(clipSpeed.count(), 3); // NaN always counts as a change

    VideoClip twin(QStringLiteral("same"));
    twin.setStartMs(10);
    slices->addClip(twin);
    twin.setStartMs(20);
    slices->addClip(twin);
    // Only the first clip with a matching id goes. The list held the empty slice, then the twins
    // starting at 10 and 20, so the one at 20 moves up to row 1.
    slices->removeClip(QStringLiteral("same"));
    ASSERT_EQ(slices->count(), 2);
    EXPECT_EQ(slices->clips().at(1).startMs(), 20);
    slices->removeClip(QStringLiteral("none"));
    EXPECT_EQ(slices->count(), 2);
}

TEST(ClipListModels, VideoClipCopiesAndAssignment)
{
    VideoClip a(QStringLiteral("a"));
    a.setStartMs(5);
    a.setEndMs(9);
    a.setSpeed(2);
    VideoClip b(QStringLiteral("b"));
    QSignalSpy start(&b, &VideoClip::startMsChanged);
    QSignalSpy speed(&b, &VideoClip::speedChanged);
    // Assignment takes over the id too and announces each changed value, whereas copyFrom below
    // copies without a signal. Assigning a clip to itself announces nothing.
    b = a;
    EXPECT_EQ(b.id(), QStringLiteral("a"));
    EXPECT_EQ(start.count(), 1);
    EXPECT_EQ(speed.count(), 1);
    b = b;
    EXPECT_EQ(start.count(), 1);
    VideoClip c(QStringLiteral("c"));
    QSignalSpy silent(&c, &VideoClip::startMsChanged);
    c.copyFrom(a);
    EXPECT_EQ(c.endMs(), 9);
    EXPECT_EQ(silent.count(), 0);
}

TEST(ClipListModels, SliceFileFormAndBrokenValues)
{
    const VideoClip plain = VideoClip::fromJson(parse(R"({"id": "s", "endMs": 4000})"));
    EXPECT_EQ(plain.startMs(), 0);
    EXPECT_EQ(plain.endMs(), 4000);
    EXPECT_EQ(plain.speed(), 1.0);
    // QJsonObject sorts its keys, so this order does not depend on how toJson writes them.
    EXPECT_EQ(plain.toJson().keys(), QStringList({"endMs", "id", "speed", "startMs"}));

    // Values that would break the timeline's arithmetic take their read defaults.
    struct Case {
        const char* json;
        qint64 start;
        qint64 end;
        double speed;
    };
    // Each value falls back separately: a speed that is zero, negative or not a number becomes 1.0
    // and the times stay. An end before the start resets both times to 0 but keeps the speed of
    // 0.5. Numbers written as strings are converted, so "100" reads as 100.
    const Case cases[] = {
        {R"({"startMs": 100, "endMs": 900, "speed": 0})", 100, 900, 1.0},
        {R"({"startMs": 100, "endMs": 900, "speed": -2})", 100, 900, 1.0},
        {R"({"startMs": 100, "endMs": 900, "speed": "fast"})", 100, 900, 1.0},
        {R"({"startMs": 5000, "endMs": 3000, "speed": 0.5})", 0, 0, 0.5},
        {R"({"startMs": "100", "endMs": "900"})", 100, 900, 1.0},
    };
    for (const Case& c : cases) {
        const VideoClip clip = VideoClip::fromJson(parse(c.json));
        EXPECT_EQ(clip.startMs(), c.start) << c.json;
        EXPECT_EQ(clip.endMs(), c.end) << c.json;
        EXPECT_EQ(clip.speed(), c.speed) << c.json;
    }
}

TEST(ClipListModels, ZoomEventsDefaultsRolesAndFileForm)
{
    const ZoomEvent fresh;
    // A new event has -1 for both times, while one read from a file without times has 0, as
    // checked further down.
    EXPECT_EQ(fresh.startMs(), -1);
    EXPECT_EQ(fresh.endMs(), -1);
    EXPECT_EQ(fresh.zooms(), 0.0);
    EXPECT_TRUE(fresh.isActive());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^zoom_\\d{14}_\\d{5}$")).match(fresh.id()).hasMatch());

    RecordMetadata project;
    ZoomEventListModel* zooms = project.zoomEventListModel().data();
    QAbstractItemModelTester tester(zooms, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(zooms->roleNames().value(260), QByteArray("zooms"));
    EXPECT_EQ(zooms->roleNames().value(261), QByteArray("isActive"));
    zooms->insert(0, {{QStringLiteral("elementId"), QStringLiteral("z1")}});
    // An insert without elementId leaves the id empty; it does not fall back to the generated form
    // checked above. Going in at row 0, it also moves z1 to row 1.
    zooms->insert(0, {});
    EXPECT_EQ(zooms->clips().at(0).id(), QString());
    const ZoomEvent& z1 = zooms->clips().at(1);
    EXPECT_EQ(z1.startMs(), -1);
    EXPECT_EQ(z1.endMs(), -1);
    EXPECT_EQ(z1.zooms(), 0.0);

    QSignalSpy changed(zooms, &QAbstractItemModel::dataChanged);
    // The unknown key changes no value but still refreshes the row, so it is one of the three
    // dataChanged signals counted below.
    zooms->setProperty(1, QStringLiteral("zoom"), 3.0); // the key is "zooms"
    EXPECT_EQ(zooms->clips().at(1).zooms(), 0.0);
    zooms->setProperty(1, QStringLiteral("zooms"), 2.0);
    // Made after the value became 2.0, so it counts only the repeated write, which the event
    // itself does not announce.
    QSignalSpy factor(&zooms->clips()[1], &ZoomEvent::zoomsChanged);
    zooms->setProperty(1, QStringLiteral("zooms"), 2.0);
    EXPECT_EQ(factor.count(), 0);
    EXPECT_EQ(changed.count(), 3);
    EXPECT_TRUE(zooms->setData(zooms->index(1, 0), false, 261));
    EXPECT_FALSE(zooms->get(1).value(QStringLiteral("isActive")).toBool());

    QSignalSpy count(zooms, &ZoomEventListModel::countChanged);
    zooms->removeZoomEvent(QStringLiteral("missing"));
    EXPECT_EQ(count.count(), 0);
    zooms->removeZoomEvent(QStringLiteral("z1"));
    EXPECT_EQ(count.count(), 1);

    // The file key is "zoom", unlike the model's "zooms"; the two names are not interchangeable.
    const ZoomEvent read = ZoomEvent::fromJson(parse(R"({"zoom": 2, "id": "r"})"));
    EXPECT_EQ(read.zooms(), 2.0);
    EXPECT_EQ(read.startMs(), 0);
    EXPECT_EQ(read.endMs(), 0);
    EXPECT_TRUE(read.isActive());
    EXPECT_EQ(read.toJson().keys(), QStringList({"endTime", "id", "isActive", "startTime", "zoom"}));
    const ZoomEvent reversed = ZoomEvent::fromJson(parse(R"({"startTime": 900, "endTime": 100})"));
    EXPECT_EQ(reversed.startMs(), 0);
    EXPECT_EQ(reversed.endMs(), 0);

    ZoomEvent copy(QStringLiteral("orig"));
    copy.setStartMs(7);
    ZoomEvent other(QStringLiteral("other"));
    QSignalSpy silent(&other, &ZoomEvent::startMsChanged);
    // Unlike VideoClip, assigning a ZoomEvent copies the values without sending a signal.
    other = copy;
    EXPECT_EQ(other.id(), QStringLiteral("orig"));
    EXPECT_EQ(other.startMs(), 7);
    EXPECT_EQ(silent.count(), 0);
}

TEST(ClipListModels, CameraClipInsertTakesTheCameraLayerStyle)
{
    RecordMetadata project;
    project.setCanvasSize(QSize(1920, 1080));
    LayerSnapshot camera;
    camera.layerId = QStringLiteral("cam");
    camera.layerType = LayerType_Camera;
    camera.geometry = QRectF(0.7, 0.7, 0.3, 0.3);
    camera.cameraPosType = CameraClip::BottomRight;
    camera.cornerRadius = 0.4;
    // The layer must be in place before the insert, because a new camera clip copies its geometry,
    // place and corner from it.
    project.addInitialLayer(camera);

    CameraClipListModel* clips = project.cameraClipListModel().data();
    QAbstractItemModelTester tester(clips, QAbstractItemModelTester::FailureReportingMode::Fatal);
    clips->insert(0, {{QStringLiteral("elementId"), QStringLiteral("e1")},
                      {QStringLiteral("startTime"), 1000},
                      {QStringLiteral("endTime"), 5000}});
    // A reference into the model's list; it is read completely before the next insert, which may
    // move the elements.
    const CameraClip& e1 = clips->clips().at(0);
    EXPECT_EQ(e1.posType(), CameraClip::BottomRight);
    // The layer's radius of 0.4 × 50 steps.
    EXPECT_EQ(e1.roundCorner(), 20);
    EXPECT_EQ(e1.geometry(), QRectF(0.7, 0.7, 0.3, 0.3));
    EXPECT_EQ(e1.canvasSize(), QSize(1920, 1080));
    EXPECT_EQ(e1.startMs(), 1000);
    EXPECT_EQ(clips->get(0).value(QStringLiteral("size")).toInt(), 30);
    EXPECT_EQ(clips->get(0).value(QStringLiteral("position")).toPointF(), QPointF(0.7, 0.7));

    // When place and position are both given, the position wins: posType 4 is Center, yet the clip
    // ends up as Custom at (0.1, 0.2).
    clips->insert(1, {{QStringLiteral("posType"), 4},
                      {QStringLiteral("position"), QPointF(0.1, 0.2)},
                      {QStringLiteral("isActive"), false}});
    EXPECT_EQ(clips->clips().at(1).posType(), CameraClip::Custom);
    EXPECT_EQ(clips->clips().at(1).position(), QPointF(0.1, 0.2));
    // The fallback of true makes this fail if the key is absent, so it proves that false is really
    // written.
    EXPECT_FALSE(clips->clips().at(1).toJson().value(QStringLiteral("isActive")).toBool(true));

    clips->setProperty(0, QStringLiteral("position"), QPointF(0.5, 0.1));
    EXPECT_EQ(clips->clips().at(0).posType(), CameraClip::Custom);
    EXPECT_EQ(clips->clips().at(0).geometry().size(), QSizeF(0.3, 0.3));
    // Going back to a named place discards the free position and computes the corner again from
    // the unchanged size.
    clips->setProperty(0, QStringLiteral("posType"), 4);
    EXPECT_EQ(clips->clips().at(0).position(), CameraClip::PosTypeToXY(CameraClip::Center, 0.3f, 0.3f));

    // Fractions are dropped before the division: 20.9 becomes 20, and 20 / 50 = 0.4. The 80 below
    // is held at 50, a radius of 1.0.
    clips->setProperty(0, QStringLiteral("roundCorner"), 20.9);
    EXPECT_EQ(clips->clips().at(0).doubleRoundCorner(), 0.4);
    EXPECT_EQ(clips->get(0).value(QStringLiteral("roundCorner")).toInt(), 20);
    clips->setProperty(0, QStringLiteral("roundCorner"), 80);
    EXPECT_EQ(clips->clips().at(0).doubleRoundCorner(), 1.0);
    EXPECT_EQ(clips->get(0).value(QStringLiteral("roundCorner")).toInt(), 50);

    QSignalSpy count(clips, &CameraClipListModel::countChanged);
    clips->clear();
    EXPECT_EQ(clips->count(), 0);
    EXPECT_EQ(count.count(), 1);
    // Clearing an empty list is silent, so countChanged stays at one.
    clips->clear();
    EXPECT_EQ(count.count(), 1);
}

TEST(ClipListModels, CameraClipValueSemanticsAndFileForm)
{
    CameraClip clip(QStringLiteral("c"));
    clip.setCanvasSize(QSize(1920, 1080));
    clip.setIsActive(false);
    const CameraClip copy(clip);
    EXPECT_FALSE(copy.isActive());
    EXPECT_EQ(copy.canvasSize(), QSize(1920, 1080));

    CameraClip target;
    QSignalSpy position(&target, &CameraClip::positionChanged);
    QSignalSpy active(&target, &CameraClip::isActiveChanged);
    target = clip;
    // Assignment announces the position although neither clip was given one, and sends no
    // isActiveChanged although the source had the flag set to false.
    EXPECT_EQ(position.count(), 1);
    EXPECT_EQ(active.count(), 0);

    // The canvas size comes from the argument, not from the JSON. Missing style keys give TopLeft
    // with an empty rectangle, and a missing isActive counts as active.
    const CameraClip read = CameraClip::fromJson(parse(R"({"id": "r"})"), QSize(800, 600));
    EXPECT_TRUE(read.isActive());
    EXPECT_EQ(read.posType(), CameraClip::TopLeft);
    EXPECT_EQ(read.geometry(), QRectF(0, 0, 0, 0));
    EXPECT_EQ(read.canvasSize(), QSize(800, 600));
    const CameraClip odd = CameraClip::fromJson(parse(R"({"posType": 12})"), QSize());
    EXPECT_EQ(int(odd.posType()), 12); // stored without range test

    CameraClip styled(QStringLiteral("s"));
    styled.setCameraLayerParam({QRectF(0.1, 0.2, 0.3, 0.4), CameraClip::Center, true, 0.5, QSize(10, 10)});
    const CameraClip back = CameraClip::fromJson(styled.toJson(), QSize(10, 10));
    EXPECT_EQ(back.geometry(), styled.geometry());
    EXPECT_EQ(back.doubleRoundCorner(), 0.5);
    EXPECT_TRUE(back.mirror());
    EXPECT_EQ(back.posType(), CameraClip::Center);

    LayerSnapshot screen;
    screen.layerType = LayerType_Screen;
    // Only a camera layer takes the style: the screen layer stays as it was, and a null pointer is
    // ignored. On the camera layer the geometry, corner, mirror and place are overwritten, while
    // id and opacity remain its own.
    styled.fillCameraLayerStyleParams(&screen);
    EXPECT_EQ(screen.geometry, QRectF());
    LayerSnapshot camera;
    camera.layerType = LayerType_Camera;
    camera.layerId = QStringLiteral("keep");
    camera.opacity = 0.7;
    styled.fillCameraLayerStyleParams(&camera);
    styled.fillCameraLayerStyleParams(nullptr);
    EXPECT_EQ(camera.geometry, QRectF(0.1, 0.2, 0.3, 0.4));
    EXPECT_EQ(camera.cornerRadius, 0.5);
    EXPECT_TRUE(camera.cameraMirror);
    EXPECT_EQ(camera.cameraPosType, int(CameraClip::Center));
    EXPECT_EQ(camera.layerId, QStringLiteral("keep"));
    EXPECT_EQ(camera.opacity, 0.7);
}
