// The application list for per-application sound: ticks kept in the records, counted by the model.
#include "sources/AudioAppSourceListModel.h"

#include <QAbstractItemModelTester>
#include <QPointer>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <memory>

namespace {

// The caller owns the record until a model accepts it. The other texts follow from the name:
// "Mail" gives the process name "mail" and the icon "/icons/Mail".
AudioAppInfo* app(uint pid, const QString& name)
{
    return new AudioAppInfo(pid, name, name.toLower(), QStringLiteral("/icons/") + name);
}

// The four signals that follow every change of the number of ticked applications.
struct CountSignals
{
    // Counting starts here, so ticks made before the object exists are left out.
    explicit CountSignals(AudioAppSourceListModel* model)
        : count(model, &AudioAppSourceListModel::selectedCountChanged)
        , sessions(model, &AudioAppSourceListModel::selectedSessionIdsChanged)
        , processes(model, &AudioAppSourceListModel::selectedProcessIdsChanged)
        , selection(model, &AudioAppSourceListModel::selectionChanged)
    {
    }
    // The number of times all four came, or -1 when they came unevenly.
    int times() const
    {
        // Expected counts are never negative, so the -1 for uneven signals fails every comparison.
        const int n = int(count.count());
        return sessions.count() == n && processes.count() == n && selection.count() == n ? n : -1;
    }

    QSignalSpy count, sessions, processes, selection;
};

class AudioAppListTest : public ::testing::Test
{
protected:
    // Leaves rows 0, 1 and 2 with process ids 101, 202 and 303, all unticked. The tests rely on
    // these numbers.
    void SetUp() override
    {
        for (const auto& [pid, name] : {std::pair {101u, "Mail"}, {202u, "Music"}, {303u, "Zoom"}}) {
            apps.append(app(pid, QString::fromLatin1(name)));
            ASSERT_TRUE(model.addApp(apps.last()));
        }
    }

    // These pointers dangle once the model has removed or cleared the records.
    QList<AudioAppInfo*> apps; // owned by the model
    AudioAppSourceListModel model;
    // Declared after the model, so it is destroyed first. It follows the model's signals through
    // every test and aborts on an inconsistent one.
    QAbstractItemModelTester tester {&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

} // namespace

TEST_F(AudioAppListTest, RolesFlagsAndKeys)
{
    EXPECT_EQ(model.roleNames(),
              (QHash<int, QByteArray> {{257, "sessionId"}, {258, "displayName"}, {259, "processName"},
                                       {260, "processId"}, {261, "iconPath"}, {262, "isSelected"}}));
    const QModelIndex row = model.index(1);
    // The session id is the process id written as text, which is why removeApp() below is given
    // "202".
    EXPECT_EQ(model.data(row, 257), QVariant(QStringLiteral("202")));
    EXPECT_EQ(model.data(row, 258), QVariant(QStringLiteral("Music")));
    EXPECT_EQ(model.data(row, 259), QVariant(QStringLiteral("music")));
    EXPECT_EQ(model.data(row, 260), QVariant(202u));
    EXPECT_EQ(model.data(row, 261), QVariant(QStringLiteral("/icons/Music")));
    EXPECT_EQ(model.data(row, 262), QVariant(false));
    // One past the last role: an unknown role gives an invalid value.
    EXPECT_FALSE(model.data(row, 263).isValid());
    EXPECT_EQ(int(model.flags(row)), 49);
    EXPECT_EQ(int(model.flags(QModelIndex())), 0);

    // Held by a unique_ptr because a refused record stays with the caller. The process id alone
    // makes it a duplicate; the name differs.
    std::unique_ptr<AudioAppInfo> samePid(new AudioAppInfo(202, QStringLiteral("Other"), QString(), QString()));
    EXPECT_FALSE(model.addApp(samePid.get()));
    EXPECT_FALSE(model.addApp(nullptr));
    EXPECT_EQ(model.rowCount(), 3);
}

TEST_F(AudioAppListTest, SelectAllCountsEachTickThenAnnouncesAllRows)
{
    CountSignals announced(&model);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.selectAll();
    EXPECT_EQ(model.selectedCount(), 3);
    EXPECT_EQ(announced.times(), 3);
    // One change for each ticked row, then one that covers rows 0 to 2.
    ASSERT_EQ(changed.count(), 4);
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(changed.at(row).at(0).toModelIndex().row(), row);
    EXPECT_EQ(changed.at(3).at(0).toModelIndex().row(), 0);
    EXPECT_EQ(changed.at(3).at(1).toModelIndex().row(), 2);
    EXPECT_EQ(changed.at(3).at(2).value<QList<int>>(), QList<int> {262});

    model.deselectAll();
    model.deselectAll(); // nothing ticked: the rows are announced, the count is not
    EXPECT_EQ(announced.times(), 6);
    // Four changes from selectAll(), four from the first deselectAll() and one from the second,
    // which has no row to untick.
    EXPECT_EQ(changed.count(), 4 + 4 + 1);
}

TEST_F(AudioAppListTest, EveryWayOfTickingUpdatesRowAndCount)
{
    CountSignals announced(&model);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    // Rows 2, 0 and 1 are ticked in three different ways. The repeated tick, the unknown process
    // 999 and row 9 change nothing, so three ticks and three announcements remain.
    model.toggleSelection(2);
    model.setSelected(0, true);
    model.setSelected(0, true); // unchanged
    model.setSelectedByProcessId(202, true);
    model.setSelectedByProcessId(999, true);
    model.toggleSelection(9);
    EXPECT_EQ(model.selectedCount(), 3);
    EXPECT_EQ(announced.times(), 3);
    // Ticks listed in row order, not in the order they were made.
    EXPECT_EQ(model.selectedProcessIds(), (QList<quint32> {101, 202, 303}));
    EXPECT_EQ(model.selectedSessionIds(), (QStringList {"101", "202", "303"}));
    EXPECT_EQ(model.property("selectedProcessIds").value<QList<quint32>>(), (QList<quint32> {101, 202, 303}));

    // A write straight into a record's property, as QML makes it, counts like any other.
    const int before = int(changed.count());
    // The model has to hear of this from the record itself: the count falls from 3 to 2 and
    // exactly one row, row 1, is announced.
    apps.at(1)->setProperty("isSelected", false);
    EXPECT_EQ(model.selectedCount(), 2);
    EXPECT_EQ(announced.times(), 4);
    EXPECT_EQ(changed.count(), before + 1);
    EXPECT_EQ(changed.last().at(0).toModelIndex().row(), 1);

    // setData() reports success only for a real change of the tick: role 258 is refused, row 0 is
    // ticked already, and row 1 was unticked just above.
    EXPECT_FALSE(model.setData(model.index(0), false, 258));
    EXPECT_FALSE(model.setData(model.index(0), true, 262)); // already ticked
    EXPECT_TRUE(model.setData(model.index(1), true, 262));
    EXPECT_EQ(model.selectedCount(), 3);
    EXPECT_EQ(model.data(model.index(0), 258), QVariant(QStringLiteral("Mail")));
}

TEST_F(AudioAppListTest, RemovingAndClearing)
{
    // Ticked before the spies exist, so the one announcement counted below belongs to the removal.
    model.setSelected(1, true);
    CountSignals announced(&model);
    EXPECT_FALSE(model.removeApp(QStringLiteral("999")));
    QPointer<AudioAppInfo> removed(apps.at(1));
    ASSERT_TRUE(model.removeApp(QStringLiteral("202")));
    // No event loop runs in between, so the record must be deleted within removeApp() itself.
    EXPECT_TRUE(removed.isNull());
    EXPECT_EQ(model.selectedCount(), 0);
    EXPECT_EQ(announced.times(), 1);

    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    model.clear(); // nothing ticked, but the clear still announces the selection
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(announced.times(), 2);
    // The list is already empty, so this clear emits neither a reset nor a selection change.
    model.clear();
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(announced.times(), 2);
}
