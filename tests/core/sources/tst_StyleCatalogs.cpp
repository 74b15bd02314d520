/*
 * Checks the list models behind the style choices: backgrounds, background colours, cursor sets
 * and click effects. Records are allocated by small helpers and handed to a model, which owns them
 * once it accepts them; a refused record stays with the test. Signal spies then compare what a
 * model announces, row by row, with what its roles return. Role numbers are written out as
 * literals, so renumbering a role in a model shows up here. The last test creates the four models
 * from QML and reads the same numbers there.
 */
#include "sources/BackgroundColorListModel.h"
#include "sources/BackgroundListModel.h"
#include "sources/ClickEffectListModel.h"
#include "sources/CursorListModel.h"

#include <QAbstractItemModelTester>
#include <QCryptographicHash>
#include <QDir>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

using Tester = QAbstractItemModelTester;
// Used by every tester in these tests: the first broken model rule ends the program at once.
constexpr auto kFatal = QAbstractItemModelTester::FailureReportingMode::Fatal;

// The path is also what gives the record its id, so two calls with one path make two records with
// equal ids, whatever their index. The caller owns the result until a model accepts it.
BackgroundInfo* background(int index, const QString& path)
{
    auto* info = new BackgroundInfo;
    info->setIndex(index);
    info->setImagePath(path);
    info->setThumbnailUrl(path);
    return info;
}

// The id is made from text and type together, which lets one colour exist both as a preset and as
// a custom entry.
BackgroundColorInfo* colour(const QString& text, BackgroundColorType type)
{
    auto* info = new BackgroundColorInfo;
    info->setId(BackgroundColorInfo::generateId(text, type));
    info->setColor(text);
    info->setColorType(type);
    return info;
}

// The id is the plain name, not a digest, and the image path is left unset.
CursorInfo* cursorSet(const QString& name)
{
    auto* info = new CursorInfo;
    info->setThumbnailUrl(QStringLiteral("qrc:/korvanta_core/src/resources/mouse/%1/Thumbnail.png").arg(name));
    info->setId(name);
    return info;
}

// The rows whose selection role is set.
QList<int> selectedRows(const QAbstractItemModel& model, int role)
{
    QList<int> rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        if (model.data(model.index(row, 0), role).toBool())
            rows.append(row);
    }
    return rows;
}

// Lists the rows in the order they were announced, repeats included, so a test can tell a row that
// was unselected and selected again from one that was left alone. It reads only the first index of
// each signal, so it suits changes of one row at a time.
QList<int> changedRows(const QSignalSpy& spy, int role)
{
    QList<int> rows;
    for (const QList<QVariant>& args : spy) {
        // Argument 2 of dataChanged holds the roles. Each signal must name the given role and no
        // other.
        EXPECT_EQ(args.at(2).value<QList<int>>(), QList<int> {role});
        rows.append(args.at(0).toModelIndex().row());
    }
    return rows;
}

} // namespace

// A colour's id is the MD5 of its text followed by the number of its type, so the same white gives
// two different ids. Changing the type numbers would change every colour id.
TEST(CatalogIds, DigestsOfPathsAndColours)
{
    EXPECT_EQ(BackgroundColorInfo::generateId(QStringLiteral("#FFFFFF"), BackgroundColorType_Preset),
              QStringLiteral("7fe11aff2ecb6510c4f574244ebe614c")); // md5("#FFFFFF2")
    EXPECT_EQ(BackgroundColorInfo::generateId(QStringLiteral("#FFFFFF"), BackgroundColorType_Custom),
              QStringLiteral("fc656b9266d5eb3214088a9d8f9e39c2")); // md5("#FFFFFF1")
    // For a path the digest covers the path alone, so it can be computed here instead of being
    // spelled out.
    EXPECT_EQ(BackgroundInfo::generateId(QStringLiteral("qrc:/korvanta_core/src/resources/background/1.jpg")),
              QString::fromLatin1(QCryptographicHash::hash("qrc:/korvanta_core/src/resources/background/1.jpg",
                                                           QCryptographicHash::Md5).toHex()));
    EXPECT_EQ(CursorInfo::generateId(QStringLiteral("x")), BackgroundInfo::generateId(QStringLiteral("x")));
}

TEST(CatalogIds, AnImagePathGivesTheIdOnlyWhileThereIsNone)
{
    BackgroundInfo first;
    QSignalSpy id(&first, &BackgroundInfo::idChanged);
    QSignalSpy path(&first, &BackgroundInfo::imagePathChanged);
    first.setImagePath(QStringLiteral("/a.jpg"));
    EXPECT_EQ(first.id(), BackgroundInfo::generateId(QStringLiteral("/a.jpg")));
    // The id still belongs to the first path after this, so whoever remembers a record by id finds
    // it even when its image changes.
    first.setImagePath(QStringLiteral("/b.jpg"));
    EXPECT_EQ(first.id(), BackgroundInfo::generateId(QStringLiteral("/a.jpg")));
    // Two path changes but one id change: the second path is announced without touching the id.
    EXPECT_EQ(id.count(), 1);
    EXPECT_EQ(path.count(), 2);

    // An id given by hand counts as present and is not replaced by a digest of the path.
    CursorInfo named;
    named.setId(QStringLiteral("003"));
    named.setImagePath(QStringLiteral("/c.png"));
    EXPECT_EQ(named.id(), QStringLiteral("003"));

    // A null path must leave the id empty and not produce the digest of no text.
    BackgroundInfo blank;
    blank.setImagePath(QString());
    EXPECT_TRUE(blank.id().isEmpty());
}

TEST(BackgroundListModel, RolesAndLookUps)
{
    BackgroundListModel model;
    Tester tester(&model, kFatal);
    // On an empty model both look-ups return an empty string, so callers need no row check first.
    EXPECT_TRUE(model.getFirstBackgroundId().isEmpty());
    EXPECT_TRUE(model.getFirstBackgroundImagePath().isEmpty());

    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(model.addBackground(background(i, QStringLiteral("qrc:/bg/%1.jpg").arg(i))));
    // The numbers start at 257, one above Qt::UserRole, and QML delegates reach the roles by these
    // names.
    const QHash<int, QByteArray> names = model.roleNames();
    EXPECT_EQ(names, (QHash<int, QByteArray> {{257, "backgroundIndex"}, {258, "backgroundId"},
                                                {259, "backgroundImagePath"}, {260, "backgroundThumbnailUrl"},
                                                {261, "backgroundSelected"}}));
    const QModelIndex row = model.index(1);
    const QString id = BackgroundInfo::generateId(QStringLiteral("qrc:/bg/1.jpg"));
    EXPECT_EQ(model.data(row, 257), 1);
    EXPECT_EQ(model.data(row, 258), id);
    EXPECT_EQ(model.data(row, 259), QStringLiteral("qrc:/bg/1.jpg"));
    EXPECT_EQ(model.data(row, 260), QStringLiteral("qrc:/bg/1.jpg"));
    EXPECT_EQ(model.data(row, 261), false);
    // 262 is one past the last role, and row 3 on the next line is one past the last row; both
    // give an invalid value.
    EXPECT_FALSE(model.data(row, 262).isValid());
    EXPECT_FALSE(model.data(model.index(3), 257).isValid());
    // A list model has no children, so any valid parent index has zero rows.
    EXPECT_EQ(model.rowCount(row), 0);

    EXPECT_EQ(model.getFirstBackgroundImagePath(), QStringLiteral("qrc:/bg/0.jpg"));
    EXPECT_EQ(model.getFirstBackgroundId(), BackgroundInfo::generateId(QStringLiteral("qrc:/bg/0.jpg")));
    EXPECT_EQ(model.getBackgroundImagePathById(id), QStringLiteral("qrc:/bg/1.jpg"));
    EXPECT_TRUE(model.getBackgroundImagePathById(QStringLiteral("nope")).isEmpty());
}

TEST(BackgroundListModel, RefusedRecordsStayTheCallers)
{
    BackgroundListModel model;
    Tester tester(&model, kFatal);
    EXPECT_FALSE(model.addBackground(nullptr));
    ASSERT_TRUE(model.addBackground(background(0, QStringLiteral("/a.jpg"))));
    // Same path, so same id, though the index differs: the id alone decides what a duplicate is.
    // The smart pointer frees the refused record; had the model kept it too, it would be deleted
    // twice.
    std::unique_ptr<BackgroundInfo> twin(background(1, QStringLiteral("/a.jpg")));
    EXPECT_FALSE(model.addBackground(twin.get()));
    auto* empty = new BackgroundInfo;
    // A record without an id is accepted once, as long as no other record has an empty id.
    ASSERT_TRUE(model.addBackground(empty));
    std::unique_ptr<BackgroundInfo> secondEmpty(new BackgroundInfo);
    EXPECT_FALSE(model.addBackground(secondEmpty.get())); // an empty id counts like any other
    EXPECT_EQ(model.rowCount(), 2);
}

TEST(BackgroundListModel, RemovalGoesByTheRecordsOwnIndexAndDeletesIt)
{
    BackgroundListModel model;
    Tester tester(&model, kFatal);
    // A QPointer turns null when its object is destroyed, which makes the deletion visible.
    QList<QPointer<BackgroundInfo>> records;
    for (int i = 0; i < 5; ++i) {
        records.append(background(i, QStringLiteral("/%1.jpg").arg(i)));
        model.addBackground(records.last());
    }
    ASSERT_TRUE(model.removeBackground(1));
    // No events are handled in between, so the record must be deleted during the call itself, not
    // later.
    EXPECT_TRUE(records.at(1).isNull());
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    // After the first removal rows 0 to 3 hold the indexes 0, 2, 3 and 4. Index 3 therefore sits
    // at row 2, which is the row the signal has to report.
    EXPECT_TRUE(model.removeBackground(3)); // the record at row 2 now
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed.at(0).at(1).toInt(), 2);
    EXPECT_TRUE(records.at(3).isNull());
    // Index 3 went with its record and the others were not renumbered, so there is nothing to
    // match a second time.
    EXPECT_FALSE(model.removeBackground(3));
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.data(model.index(2), 257), 4); // the others keep their numbers
}

TEST(BackgroundListModel, SelectionIsSingleAndAlwaysAnnounced)
{
    BackgroundListModel model;
    Tester tester(&model, kFatal);
    QSignalSpy emptySelection(&model, &BackgroundListModel::selectionChanged);
    // A failed selection is still announced, with an empty id in place of the one asked for.
    EXPECT_FALSE(model.setSelectedById(QStringLiteral("x")));
    ASSERT_EQ(emptySelection.count(), 1);
    EXPECT_TRUE(emptySelection.at(0).at(0).toString().isEmpty());
    EXPECT_TRUE(model.getSelectedBackgroundId().isEmpty());

    for (int i = 0; i < 3; ++i)
        model.addBackground(background(i, QStringLiteral("/%1.jpg").arg(i)));
    const QString id1 = BackgroundInfo::generateId(QStringLiteral("/1.jpg"));
    const QString id2 = BackgroundInfo::generateId(QStringLiteral("/2.jpg"));

    // Connected after the rows were added, so the counts below start with the first real
    // selection.
    QSignalSpy selection(&model, &BackgroundListModel::selectionChanged);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    EXPECT_TRUE(model.setSelectedById(id1));
    EXPECT_EQ(selectedRows(model, 261), QList<int> {1});
    EXPECT_EQ(model.getSelectedBackgroundId(), id1);

    EXPECT_TRUE(model.setSelectedById(id2));
    EXPECT_EQ(selectedRows(model, 261), QList<int> {2});
    EXPECT_TRUE(model.setSelectedById(id2)); // again: unselected and selected once more
    EXPECT_EQ(selectedRows(model, 261), QList<int> {2});
    // The first call announces row 1 as selected. The second announces row 1 as unselected and row
    // 2 as selected. The repeated call announces row 2 twice, giving 1, 1, 2, 2, 2.
    EXPECT_EQ(changedRows(changed, 261), (QList<int> {1, 1, 2, 2, 2}));
    EXPECT_EQ(selection.count(), 3);
    EXPECT_EQ(selection.at(2).at(0).toString(), id2);

    // No record has an empty id here, so the call fails, yet the old selection is dropped all the
    // same.
    EXPECT_FALSE(model.setSelectedById(QString()));
    EXPECT_TRUE(selectedRows(model, 261).isEmpty());
    EXPECT_TRUE(selection.last().at(0).toString().isEmpty());

    model.setSelectedById(id1);
    changed.clear();
    model.clearSelection();
    EXPECT_TRUE(selectedRows(model, 261).isEmpty());
    EXPECT_EQ(changedRows(changed, 261), QList<int> {1});
    // With nothing selected no row changes, but selectionChanged is emitted anyway.
    model.clearSelection();
    EXPECT_EQ(changed.count(), 1);
    // Three selections, the failed one, id1 again and two clears make seven.
    EXPECT_EQ(selection.count(), 7);
    EXPECT_TRUE(selection.last().at(0).toString().isEmpty());
}

TEST(BackgroundListModel, DuplicateIdsMadeLaterSelectTheLastAndLookUpTheFirst)
{
    BackgroundListModel model;
    Tester tester(&model, kFatal);
    auto* a = background(0, QStringLiteral("/a.jpg"));
    auto* b = background(1, QStringLiteral("/b.jpg"));
    model.addBackground(a);
    model.addBackground(b);
    // Adding refuses equal ids, but changing the id of a record already in the model gets past
    // that check.
    b->setId(a->id());
    EXPECT_TRUE(model.setSelectedById(a->id()));
    // Even with two matches only one row ends up selected, the later one, while the path look-up
    // stops at the first match.
    EXPECT_EQ(selectedRows(model, 261), QList<int> {1});
    EXPECT_EQ(model.getBackgroundImagePathById(a->id()), QStringLiteral("/a.jpg"));
}

TEST(BackgroundListModel, ClearResetsOnlyWhenThereIsSomethingToClear)
{
    BackgroundListModel model;
    Tester tester(&model, kFatal);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    // Nothing to clear, so attached views are not made to rebuild.
    model.clear();
    EXPECT_EQ(reset.count(), 0);

    QPointer<BackgroundInfo> owned = background(0, QStringLiteral("/a.jpg"));
    model.addBackground(owned);
    model.clear();
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(model.rowCount(), 0);
    // The record is deleted within clear itself, with no event loop needed.
    EXPECT_TRUE(owned.isNull());

    QPointer<BackgroundInfo> kept = background(0, QStringLiteral("/a.jpg"));
    {
        // The inner scope ends the model while it still holds the record, so the check after it
        // shows that the destructor deletes what the model owns.
        BackgroundListModel shortLived;
        shortLived.addBackground(kept);
    }
    EXPECT_TRUE(kept.isNull());
}

TEST(BackgroundColorListModel, CustomAndPresetEntriesOfOneColour)
{
    BackgroundColorListModel model;
    Tester tester(&model, kFatal);
    EXPECT_EQ(model.roleNames(),
              (QHash<int, QByteArray> {{257, "id"}, {258, "color"}, {259, "isSelect"}, {260, "type"}}));

    // The raw pointer stays usable because the model keeps this record for the rest of the test.
    BackgroundColorInfo* custom = colour(QStringLiteral("#FFFFFF"), BackgroundColorType_Custom);
    model.addBackColor(custom);
    model.addBackColor(colour(QStringLiteral("#FFFFFF"), BackgroundColorType_Preset));
    model.addBackColor(colour(QStringLiteral("#0655D6"), BackgroundColorType_Preset));
    // Text and type both match the third entry, so the id does too. The row count below shows that
    // neither this record nor the null pointer was added.
    std::unique_ptr<BackgroundColorInfo> twin(colour(QStringLiteral("#0655D6"), BackgroundColorType_Preset));
    model.addBackColor(twin.get());
    model.addBackColor(nullptr);
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.data(model.index(0), 260), 1);
    EXPECT_EQ(model.data(model.index(1), 260), 2);
    EXPECT_EQ(model.data(model.index(1), 258), QStringLiteral("#FFFFFF"));

    // Taken before the colour changes. The id is not made anew from "#123456", so it goes on
    // finding this entry, which is what makes editing a custom colour in place possible.
    const QString customId = custom->id();
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy colourChanged(custom, &BackgroundColorInfo::colorChanged);
    EXPECT_TRUE(model.setColorById(customId, QStringLiteral("#123456")));
    EXPECT_TRUE(model.setColorById(customId, QStringLiteral("#123456"))); // announced anyway
    // The record signals only a real change, while the model announces row 0 for both calls, as
    // the next line shows.
    EXPECT_EQ(colourChanged.count(), 1);
    EXPECT_EQ(changedRows(changed, 258), (QList<int> {0, 0}));
    EXPECT_EQ(model.getBackgroundColorInfoWithId(customId), custom);
    EXPECT_EQ(custom->color(), QStringLiteral("#123456"));
    EXPECT_EQ(custom->colorType(), BackgroundColorType_Custom);
    EXPECT_FALSE(model.setColorById(QStringLiteral("nope"), QStringLiteral("#000000")));
    EXPECT_EQ(model.getBackgroundColorInfoWithId(QStringLiteral("nope")), nullptr);

    changed.clear();
    QSignalSpy selection(&model, &BackgroundColorListModel::selectionChanged);
    EXPECT_TRUE(model.setSelectedById(customId));
    // An id worked out again from text and type matches the stored one, so a caller needs no
    // access to the record.
    EXPECT_TRUE(model.setSelectedById(BackgroundColorInfo::generateId(QStringLiteral("#0655D6"), BackgroundColorType_Preset)));
    EXPECT_EQ(selectedRows(model, 259), QList<int> {2});
    // Row 0 is selected, then unselected when row 2 takes over.
    EXPECT_EQ(changedRows(changed, 259), (QList<int> {0, 0, 2}));
    EXPECT_EQ(selection.count(), 2);
}

// The plain number and the enumeration are two views of one value, and both setters share one
// change signal.
TEST(BackgroundColorInfo, TypeSettersShareOneValue)
{
    BackgroundColorInfo info;
    EXPECT_EQ(info.type(), 2);
    EXPECT_EQ(info.colorType(), BackgroundColorType_Preset);
    QSignalSpy type(&info, &BackgroundColorInfo::typeChanged);
    // Already the default, so it is not announced. The next call changes the value from 2 to 1,
    // and the last one sets the same 1 again, which leaves one signal in all.
    info.setColorType(BackgroundColorType_Preset);
    info.setType(1);
    info.setColorType(BackgroundColorType_Custom);
    EXPECT_EQ(type.count(), 1);
    EXPECT_EQ(info.colorType(), BackgroundColorType_Custom);
}

TEST(CursorListModel, SetsByNameWithTheirOwnSelectionRole)
{
    CursorListModel model;
    Tester tester(&model, kFatal);
    // The selection role is 260 here, but 261 for backgrounds, 259 for colours and 258 for click
    // effects, so the numbers cannot be carried from one model to another.
    EXPECT_EQ(model.roleNames(),
              (QHash<int, QByteArray> {{257, "id"}, {258, "imagePath"}, {259, "thumbnailUrl"}, {260, "isSelect"}}));
    for (const char* name : {"000", "001", "002"})
        model.addCursor(cursorSet(QString::fromLatin1(name)));
    // Refused for its id "001", so it remains the test's to free.
    std::unique_ptr<CursorInfo> twin(cursorSet(QStringLiteral("001")));
    model.addCursor(twin.get());
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.data(model.index(2), 257), QStringLiteral("002"));
    EXPECT_EQ(model.data(model.index(2), 259), QStringLiteral("qrc:/korvanta_core/src/resources/mouse/002/Thumbnail.png"));
    EXPECT_TRUE(model.data(model.index(2), 258).toString().isEmpty());
    EXPECT_TRUE(model.getSelectedCursorId().isEmpty());

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy selection(&model, &CursorListModel::selectionChanged);
    EXPECT_TRUE(model.setSelectedById(QStringLiteral("001")));
    EXPECT_EQ(model.getSelectedCursorId(), QStringLiteral("001"));
    EXPECT_EQ(changedRows(changed, 260), QList<int> {1});
    model.clearSelection();
    EXPECT_TRUE(model.getSelectedCursorId().isEmpty());
    // One signal for selecting and one for clearing; the second carries an empty id.
    EXPECT_EQ(selection.count(), 2);
    EXPECT_TRUE(selection.last().at(0).toString().isEmpty());

    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    model.clear();
    EXPECT_EQ(reset.count(), 1);
}

TEST(ClickEffectListModel, SelectionByTypeOnTheEditorsThreeRows)
{
    ClickEffectListModel model;
    Tester tester(&model, kFatal);
    EXPECT_EQ(model.roleNames(), (QHash<int, QByteArray> {{257, "type"}, {258, "isSelect"}}));
    for (auto type : {ClickEffectListModel::None, ClickEffectListModel::Circle, ClickEffectListModel::Ripple})
        model.addEffect(type);
    // The value keeps its enumeration type and also converts to a number, here 2 for Ripple.
    EXPECT_EQ(model.data(model.index(2), 257).value<ClickEffectListModel::ClickEffectType>(), ClickEffectListModel::Ripple);
    EXPECT_EQ(model.data(model.index(2), 257).toInt(), 2);
    EXPECT_FALSE(model.data(model.index(2), 259).isValid());
    EXPECT_FALSE(model.data(model.index(3), 257).isValid());

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy selection(&model, &ClickEffectListModel::selectionChanged);
    EXPECT_TRUE(model.setSelectedByType(ClickEffectListModel::None));
    EXPECT_EQ(selectedRows(model, 258), QList<int> {0});
    EXPECT_TRUE(model.setSelectedByType(ClickEffectListModel::Ripple));
    EXPECT_EQ(selectedRows(model, 258), QList<int> {2});
    // None selects row 0; Ripple then unselects row 0 and selects row 2.
    EXPECT_EQ(changedRows(changed, 258), (QList<int> {0, 0, 2}));
    EXPECT_EQ(model.getSelectedType(), ClickEffectListModel::Ripple);
    ASSERT_EQ(selection.count(), 2);
    EXPECT_EQ(selection.at(0).at(0).value<ClickEffectListModel::ClickEffectType>(), ClickEffectListModel::None);
    EXPECT_EQ(selection.at(1).at(0).value<ClickEffectListModel::ClickEffectType>(), ClickEffectListModel::Ripple);

    // No row has type 7, so the call returns false and the previous selection is lost.
    EXPECT_FALSE(model.setSelectedByType(ClickEffectListModel::ClickEffectType(7)));
    EXPECT_TRUE(selectedRows(model, 258).isEmpty());
    // None is also the answer when no row is selected. To tell the two apart, a caller has to look
    // at the selection role.
    EXPECT_EQ(model.getSelectedType(), ClickEffectListModel::None);
    EXPECT_EQ(selection.last().at(0).value<ClickEffectListModel::ClickEffectType>(), ClickEffectListModel::None);
}

TEST(ClickEffectListModel, RepeatedTypesEmptyModelAndClear)
{
    ClickEffectListModel model;
    Tester tester(&model, kFatal);
    QSignalSpy selection(&model, &ClickEffectListModel::selectionChanged);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    // On an empty model the call fails and still emits the signal once.
    EXPECT_FALSE(model.setSelectedByType(ClickEffectListModel::None));
    EXPECT_EQ(selection.count(), 1);
    model.clear();
    EXPECT_EQ(removed.count(), 0);

    model.addEffect(ClickEffectListModel::Circle);
    // Unlike the models with ids, this one accepts a type twice; as the removal range below
    // confirms, all three rows are there.
    model.addEffect(ClickEffectListModel::Circle);
    model.addEffect(ClickEffectListModel::None);
    EXPECT_TRUE(model.setSelectedByType(ClickEffectListModel::Circle));
    // Rows 0 and 1 both match and the later one wins, as with duplicate ids among the backgrounds.
    EXPECT_EQ(selectedRows(model, 258), QList<int> {1});

    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    model.clear();
    // Clearing is one removal of rows 0 to 2 and no model reset, unlike the background and cursor
    // models. Views see rowsRemoved here, not modelReset.
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed.at(0).at(1).toInt(), 0);
    EXPECT_EQ(removed.at(0).at(2).toInt(), 2);
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(model.rowCount(), 0);
}

TEST(StyleCatalogsInQml, CreatableWithTheirEnumerations)
{
    QQmlEngine engine;
    // The QML module is looked up under the build directory named by this environment variable, so
    // the test needs it set.
    engine.addImportPath(QDir(qEnvironmentVariable("KORVANTA_BUILD_DIR")).filePath(QStringLiteral("Resources/qml")));
    QQmlComponent component(&engine);
    // Creating the object evaluates all its bindings at once: four models, a list of role and type
    // numbers read through the type names, and one method call.
    component.setData(R"(
        import QtQml
        import korvanta_core 1.0
        QtObject {
            property QtObject backgrounds: BackgroundListModel {}
            property QtObject colours: BackgroundColorListModel {}
            property QtObject cursors: CursorListModel {}
            property QtObject effects: ClickEffectListModel {}
            property var numbers: [BackgroundListModel.BackgroundSelectedRole, BackgroundColorListModel.Color,
                                   BackgroundColorListModel.IsSelect, CursorListModel.IsSelect,
                                   ClickEffectListModel.Ripple, ClickEffectListModel.IsSelect]
            property bool selected: effects.setSelectedByType(ClickEffectListModel.Circle)
        })",
                      QUrl());
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    // These are the numbers the tests above use from C++, with Ripple as 2 between the roles.
    EXPECT_EQ(root->property("numbers").toList(), (QVariantList {261, 258, 259, 260, 2, 258}));
    // The model made in QML has no rows, so selecting Circle returns false. The method can still
    // be called with an enumeration value from QML.
    EXPECT_FALSE(root->property("selected").toBool());
    EXPECT_NE(qobject_cast<CursorListModel*>(root->property("cursors").value<QObject*>()), nullptr);
}
