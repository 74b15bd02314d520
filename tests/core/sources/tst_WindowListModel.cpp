// The window picker: window cards filtered by the process chosen in the derived process list.
#include "sources/KorvantaImageProvider.h"
#include "sources/WindowListModel.h"

#include <QAbstractItemModelTester>
#include <QPointer>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// The caller owns the result until a model accepts it. The fill colour comes from the id, so
// windows with different small ids have different pictures, and an empty title becomes name and
// id, such as "Mail 1".
WindowInfo* window(qint64 hwnd, const QString& processName, const QString& title = QString())
{
    auto* info = new WindowInfo();
    info->setHwnd(hwnd);
    info->setProcessName(processName);
    info->setTitle(title.isEmpty() ? QStringLiteral("%1 %2").arg(processName).arg(hwnd) : title);
    QImage picture(40, 30, QImage::Format_ARGB32);
    picture.fill(QColor::fromRgb(quint32(hwnd)));
    info->setThumbnail(picture);
    info->setIcon(picture.scaled(16, 16));
    return info;
}

// Every model signal raised in these tests is also checked by the two model testers, which abort
// the run when a model breaks the item model contract.
class WindowListTest : public ::testing::Test
{
protected:
    void add(qint64 hwnd, const QString& processName)
    {
        ASSERT_TRUE(windows.addWindow(window(hwnd, processName)));
    }
    // Each row reads as name:count, from roles 257 and 260, so "Mail:2" is a process with two
    // windows.
    QStringList processRows() const
    {
        QStringList rows;
        for (int row = 0; row < processes->rowCount(); ++row) {
            const QModelIndex index = processes->index(row);
            rows.append(QStringLiteral("%1:%2").arg(processes->data(index, 257).toString(),
                                                    processes->data(index, 260).toString()));
        }
        return rows;
    }
    // Lists the cards that pass the current process filter, in row order; totalWindowCount() is
    // the figure that ignores the filter.
    QList<qint64> cardIds() const
    {
        QList<qint64> ids;
        for (int row = 0; row < windows.rowCount(); ++row)
            ids.append(windows.data(windows.index(row), 257).toLongLong());
        return ids;
    }
    bool pictureStored(qint64 hwnd)
    {
        QSize size;
        return !provider.requestImage(QStringLiteral("thumbnail/%1").arg(hwnd), &size, QSize()).isNull();
    }

    // The order of these members matters. The provider is never handed to the model, which finds
    // it by itself, so it is built first and destroyed last; processes is read from windows, and
    // the testers go before the models they watch.
    KorvantaImageProvider provider;
    WindowListModel windows;
    ProcessListModel* processes = windows.processListModel();
    QAbstractItemModelTester windowTester {&windows, QAbstractItemModelTester::FailureReportingMode::Fatal};
    QAbstractItemModelTester processTester {processes, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

} // namespace

TEST_F(WindowListTest, WindowsAreGroupedIntoProcessesByExactName)
{
    add(1, QStringLiteral("Mail"));
    add(2, QStringLiteral("Books"));
    add(3, QStringLiteral("Mail"));
    add(4, QStringLiteral("mail"));
    add(5, QString());
    // Case counts: Mail and mail are separate processes, and the capitalised one sorts first.
    EXPECT_EQ(processRows(), (QStringList {"Books:1", "Mail:2", "mail:1"}));
    // A process borrows the icon of its earliest window: Mail holds windows 1 and 3 and shows the
    // icon of 1.
    EXPECT_EQ(processes->data(processes->index(0), 258), QVariant(QStringLiteral("image://korvanta/icon/2")));
    EXPECT_EQ(processes->data(processes->index(1), 258), QVariant(QStringLiteral("image://korvanta/icon/1")));
    // A window without a process name is a card of its own, in no process.
    EXPECT_EQ(cardIds(), (QList<qint64> {1, 2, 3, 4, 5}));
    EXPECT_EQ(windows.totalWindowCount(), 5);
    EXPECT_EQ(processes->roleNames(), (QHash<int, QByteArray> {{257, "processName"}, {258, "processIcon"},
                                                               {259, "isSelected"}, {260, "windowCount"}}));
}

TEST_F(WindowListTest, RolesGiveTheWindowAndTheProviderUrls)
{
    WindowInfo* info = window(1234, QStringLiteral("Mail"), QStringLiteral("Inbox"));
    info->setX(10);
    info->setY(20);
    info->setGlobalX(1930);
    info->setGlobalY(20);
    info->setWidth(640);
    info->setHeight(480);
    info->setClassName(QStringLiteral("X11Window"));
    info->setScreenIndex(1);
    ASSERT_TRUE(windows.addWindow(info));
    const QModelIndex row = windows.index(0);
    // Position i in this list and in the names below stands for role 257 + i, so the thumbnail URL
    // at position 8 is role 265. A new role has to be added to both lists at the same position.
    const QList<QVariant> values {qint64(1234), QStringLiteral("Inbox"), 10, 20, 1930, 20, 640, 480,
                                  QStringLiteral("image://korvanta/thumbnail/1234"),
                                  QStringLiteral("image://korvanta/icon/1234"), QStringLiteral("Mail"),
                                  QStringLiteral("X11Window"), 1};
    const QList<QByteArray> names {"windowId", "windowName", "windowX", "windowY", "windowGlobalX",
                                   "windowGlobalY", "windowWidth", "windowHeight", "windowThumbnail",
                                   "windowIcon", "windowProcessName", "windowClassName", "windowScreenIndex"};
    for (int i = 0; i < values.size(); ++i) {
        EXPECT_EQ(windows.data(row, 257 + i), values.at(i)) << names.at(i).constData();
        EXPECT_EQ(windows.roleNames().value(257 + i), names.at(i));
    }
    EXPECT_EQ(windows.roleNames().size(), 13);
    // The thirteen roles run from 257 to 269, so 270 is the first one past the end.
    EXPECT_FALSE(windows.data(row, 270).isValid());
    EXPECT_EQ(processes->data(processes->index(0), 258), QVariant(QStringLiteral("image://korvanta/icon/1234")));
    EXPECT_TRUE(pictureStored(1234));
}

TEST_F(WindowListTest, SelectingAProcessNarrowsTheCards)
{
    add(1, QStringLiteral("Mail"));
    add(2, QStringLiteral("Books"));
    add(3, QStringLiteral("Mail"));
    add(4, QStringLiteral("Zoom"));
    QSignalSpy name(processes, &ProcessListModel::selectedProcessNameChanged);
    QSignalSpy total(&windows, &WindowListModel::totalWindowCountChanged);

    // Rows are sorted by name (Books, Mail, Zoom), which makes row 1 Mail, whose windows are 1 and
    // 3.
    processes->selectProcess(1);
    EXPECT_EQ(processes->selectedProcessName(), QStringLiteral("Mail"));
    EXPECT_EQ(cardIds(), (QList<qint64> {1, 3}));
    EXPECT_EQ(windows.totalWindowCount(), 4);
    EXPECT_EQ(processes->data(processes->index(1), 259), QVariant(true));
    // Choosing the selected row again is no change and sends no signal.
    processes->selectProcess(1);
    EXPECT_EQ(name.count(), 1);

    // A row that does not exist selects nothing and shows every card.
    processes->selectProcess(7);
    EXPECT_EQ(name.count(), 2);
    EXPECT_EQ(processes->selectedProcessName(), QString());
    EXPECT_EQ(processes->data(processes->index(1), 259), QVariant(false));
    EXPECT_EQ(cardIds(), (QList<qint64> {1, 2, 3, 4}));

    // The name is already empty here, yet clearing the selection announces it once more.
    processes->clearSelection();
    EXPECT_EQ(name.count(), 3);
    // Filtering hides cards but leaves the number of windows alone.
    EXPECT_EQ(total.count(), 0);
}

TEST_F(WindowListTest, SelectionFollowsItsProcessThroughRegrouping)
{
    add(1, QStringLiteral("Mail"));
    add(2, QStringLiteral("Zoom"));
    // Row 0 is Mail for now. Adding Books pushes it to row 1, so a selection kept by row number
    // alone would end up on Books.
    processes->selectProcess(0);
    add(3, QStringLiteral("Books")); // sorts before Mail
    EXPECT_EQ(processRows(), (QStringList {"Books:1", "Mail:1", "Zoom:1"}));
    EXPECT_EQ(processes->selectedProcessName(), QStringLiteral("Mail"));
    EXPECT_EQ(processes->data(processes->index(0), 259), QVariant(false));
    EXPECT_EQ(processes->data(processes->index(1), 259), QVariant(true));
    // The new Books window gets no card, because the filter is still on Mail.
    EXPECT_EQ(cardIds(), (QList<qint64> {1}));

    // Its last window gone, the selection is dropped rather than moved to a neighbour.
    QSignalSpy name(processes, &ProcessListModel::selectedProcessNameChanged);
    ASSERT_TRUE(windows.removeWindow(1));
    EXPECT_EQ(processes->selectedProcessName(), QString());
    EXPECT_EQ(name.count(), 1);
    // With the selection gone the filter goes too, and the remaining windows show in the order
    // they were added.
    EXPECT_EQ(cardIds(), (QList<qint64> {2, 3}));
    EXPECT_FALSE(pictureStored(1));
    EXPECT_FALSE(windows.removeWindow(1));
}

TEST_F(WindowListTest, DuplicateIdsAreRefusedWithoutTouchingTheImages)
{
    add(1, QStringLiteral("Mail"));
    QSize size;
    const QImage before = provider.requestImage(QStringLiteral("thumbnail/1"), &size, QSize());
    // A refused window stays with the caller, so the unique_ptr keeps ownership and lends only a
    // plain pointer.
    std::unique_ptr<WindowInfo> duplicate(window(1, QStringLiteral("Other")));
    // At 5x5 instead of 40x30, this picture would show up in the comparison below if the refused
    // window had reached the provider.
    duplicate->setThumbnail(QImage(5, 5, QImage::Format_ARGB32));
    EXPECT_FALSE(windows.addWindow(duplicate.get()));
    EXPECT_FALSE(windows.addWindow(nullptr));
    EXPECT_EQ(provider.requestImage(QStringLiteral("thumbnail/1"), &size, QSize()), before);
    EXPECT_EQ(windows.totalWindowCount(), 1);
}

TEST_F(WindowListTest, UpdatesChangeTheRowOrRegroup)
{
    add(1, QStringLiteral("Mail"));
    add(2, QStringLiteral("Books"));
    QSignalSpy changed(&windows, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&windows, &QAbstractItemModel::modelReset);
    QSignalSpy total(&windows, &WindowListModel::totalWindowCountChanged);

    // The process name stays Books, so the update only has to refresh one row; the grouping is
    // untouched and no reset follows.
    WindowInfo* retitled = window(2, QStringLiteral("Books"), QStringLiteral("Library"));
    QPointer<WindowInfo> passed(retitled);
    ASSERT_TRUE(windows.updateWindow(retitled));
    EXPECT_TRUE(passed.isNull()); // taken over and deleted
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toModelIndex().row(), 1);
    // An empty role list in dataChanged means that any role may have changed.
    EXPECT_TRUE(changed.at(0).at(2).value<QList<int>>().isEmpty());
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(windows.data(windows.index(1), 258), QVariant(QStringLiteral("Library")));

    // A new process name forces regrouping. Books loses its last window and disappears, while
    // Reader takes its place.
    WindowInfo* moved = window(2, QStringLiteral("Reader"));
    moved->setThumbnail(QImage(7, 7, QImage::Format_ARGB32));
    ASSERT_TRUE(windows.updateWindow(moved));
    // Only the fact of a reset is fixed here, not how many one regrouping takes.
    EXPECT_GE(reset.count(), 1);
    EXPECT_EQ(processRows(), (QStringList {"Mail:1", "Reader:1"}));
    QSize size;
    provider.requestImage(QStringLiteral("thumbnail/2"), &size, QSize());
    EXPECT_EQ(size, QSize(7, 7));
    // Both updates replaced a window, so the total never moved.
    EXPECT_EQ(total.count(), 0);

    // An unknown id is refused rather than added, and the window remains the caller's to delete.
    std::unique_ptr<WindowInfo> unknown(window(99, QStringLiteral("Mail")));
    EXPECT_FALSE(windows.updateWindow(unknown.get()));
    EXPECT_FALSE(windows.updateWindow(nullptr));
}

TEST_F(WindowListTest, ClearingEmptiesProviderCardsAndProcesses)
{
    provider.updateThumbnail(77, QImage(4, 4, QImage::Format_ARGB32)); // not the list's
    QSignalSpy total(&windows, &WindowListModel::totalWindowCountChanged);
    // Clearing an empty list does nothing at all: the foreign picture 77 survives and no signal is
    // sent.
    windows.clear();
    EXPECT_TRUE(pictureStored(77));
    EXPECT_EQ(total.count(), 0);

    add(1, QStringLiteral("Mail"));
    add(2, QStringLiteral("Books"));
    processes->selectProcess(0);
    // Drops what the two adds recorded, so that the count below belongs to clear() alone.
    total.clear();
    QSignalSpy name(processes, &ProcessListModel::selectedProcessNameChanged);
    windows.clear();
    EXPECT_FALSE(pictureStored(1));
    // Once the list holds windows, clearing empties the whole provider, including pictures the
    // list never put there.
    EXPECT_FALSE(pictureStored(77));
    EXPECT_EQ(windows.rowCount(), 0);
    EXPECT_EQ(processes->rowCount(), 0);
    EXPECT_EQ(processes->selectedIndex(), -1);
    EXPECT_EQ(name.count(), 1);
    EXPECT_EQ(total.count(), 1);
}

// A plain TEST, since the fixture would create a provider. The first assertion also needs the
// providers of earlier tests to have unregistered themselves when destroyed.
TEST(WindowListModel, WorksWithoutAnImageProvider)
{
    ASSERT_EQ(KorvantaImageProvider::instance(), nullptr);
    WindowListModel windows;
    ASSERT_TRUE(windows.addWindow(window(5, QStringLiteral("Mail"))));
    // The URL is built from the id alone, so it is given even when no provider could answer it.
    EXPECT_EQ(windows.data(windows.index(0), 265), QVariant(QStringLiteral("image://korvanta/thumbnail/5")));
    EXPECT_TRUE(windows.removeWindow(5));
}
