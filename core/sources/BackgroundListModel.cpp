/*
 * Lists background pictures and answers lookups by id, by catalog number and by first row. The
 * string getters return an empty string for an empty list or an unknown id. Lookups by id go
 * through firstRowWithId, while removal scans the entries' own numbers.
 */
#include "sources/BackgroundListModel.h"

BackgroundListModel::BackgroundListModel(QObject* parent)
    : CatalogListModel(BackgroundSelectedRole, parent)
{
}

bool BackgroundListModel::addBackground(BackgroundInfo* background)
{
    return appendEntry(background);
}

// Removes the first match and stops at once, since removal shifts the rows after it. For entries
// numbered 5, 8 and 9, passing 8 removes row 1.
bool BackgroundListModel::removeBackground(int backgroundIndex)
{
    for (int row = 0; row < entryCount(); ++row) {
        if (backgroundAt(row)->index() == backgroundIndex) {
            removeEntryAt(row);
            return true;
        }
    }
    return false;
}

QString BackgroundListModel::getFirstBackgroundImagePath() const
{
    return entryCount() > 0 ? backgroundAt(0)->imagePath() : QString();
}

QString BackgroundListModel::getFirstBackgroundId() const
{
    return entryCount() > 0 ? backgroundAt(0)->id() : QString();
}

QString BackgroundListModel::getBackgroundImagePathById(const QString& id) const
{
    const int row = firstRowWithId(id);
    return row >= 0 ? backgroundAt(row)->imagePath() : QString();
}

QHash<int, QByteArray> BackgroundListModel::roleNames() const
{
    return {
        {BackgroundIndexRole, "backgroundIndex"},
        {BackgroundIdRole, "backgroundId"},
        {BackgroundImagePathRole, "backgroundImagePath"},
        {BackgroundThumbnailUrlRole, "backgroundThumbnailUrl"},
        {BackgroundSelectedRole, "backgroundSelected"},
    };
}

QVariant BackgroundListModel::entryData(const CatalogEntry* entry, int role) const
{
    const auto* background = static_cast<const BackgroundInfo*>(entry);
    switch (role) {
    case BackgroundIndexRole:
        return background->index();
    case BackgroundIdRole:
        return background->id();
    case BackgroundImagePathRole:
        return background->imagePath();
    case BackgroundThumbnailUrlRole:
        return background->thumbnailUrl();
    case BackgroundSelectedRole:
        return background->isSelected();
    default:
        return {};
    }
}

// The cast is unchecked and relies on addBackground, which accepts BackgroundInfo entries, being
// the way rows come in.
const BackgroundInfo* BackgroundListModel::backgroundAt(int row) const
{
    return static_cast<const BackgroundInfo*>(entryAt(row));
}
