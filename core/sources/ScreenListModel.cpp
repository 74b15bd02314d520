/*
 * Lists screens keyed by their screen index, leaving storage, duplicate checks and deletion to
 * OwnedRecordListModel. Callers address a screen by that index, while views address it by row.
 */
#include "sources/ScreenListModel.h"

ScreenListModel::ScreenListModel(QObject* parent)
    : OwnedRecordListModel(parent)
{
}

bool ScreenListModel::addScreen(OkuScreenInfo* screen)
{
    // A false result means the record was null or its index is already listed, and it still
    // belongs to the caller.
    return appendRecord(screen, false);
}

bool ScreenListModel::removeScreen(int screenIndex)
{
    // The screen index need not equal the row: with screens 0 and 2 listed, removing screen 2
    // deletes row 1.
    const int row = rowOfKey(screenIndex);
    if (row < 0)
        return false;
    removeRecordAt(row);
    return true;
}

QHash<int, QByteArray> ScreenListModel::roleNames() const
{
    return {
        {ScreenIndexRole, "screenIndex"},
        {ScreenNameRole, "screenName"},
        {ScreenWidthRole, "screenWidth"},
        {ScreenHeightRole, "screenHeight"},
        {ScreenManufacturerRole, "screenManufacturer"},
        {ScreenModelRole, "screenModel"},
        {ScreenOrientationRole, "screenOrientation"},
    };
}

QVariant ScreenListModel::recordData(int row, int role) const
{
    const OkuScreenInfo* screen = recordAt<OkuScreenInfo>(row);
    switch (role) {
    case ScreenIndexRole:
        return screen->index();
    case ScreenNameRole:
        return screen->name();
    case ScreenWidthRole:
        return screen->width();
    case ScreenHeightRole:
        return screen->height();
    case ScreenManufacturerRole:
        return screen->manufacturer();
    case ScreenModelRole:
        return screen->model();
    case ScreenOrientationRole:
        // Handed out as a plain number, so views compare it with the numeric values of
        // Qt::ScreenOrientation.
        return int(screen->orientation());
    default:
        return {};
    }
}

QVariant ScreenListModel::keyOf(const QObject* record) const
{
    return static_cast<const OkuScreenInfo*>(record)->index();
}
