/*
 * Setters for one history row. Each hands its field and change signal to assignProperty and
 * touches neither the history file nor the model, so a caller that changes a row already on show
 * must emit the model's dataChanged itself, as HistoryListModel does.
 */
#include "project/HistoryItemInfo.h"

#include "project/PropertyAssign.h"

void HistoryItemInfo::setProjectName(const QString& name)
{
    assignProperty(this, m_projectName, name, &HistoryItemInfo::projectNameChanged);
}

void HistoryItemInfo::setFilePath(const QString& path)
{
    assignProperty(this, m_filePath, path, &HistoryItemInfo::filePathChanged);
}

void HistoryItemInfo::setCreatedTime(qint64 ms)
{
    assignProperty(this, m_createdTime, ms, &HistoryItemInfo::createdTimeChanged);
}

void HistoryItemInfo::setModifiedTime(qint64 ms)
{
    assignProperty(this, m_modifiedTime, ms, &HistoryItemInfo::modifiedTimeChanged);
}

void HistoryItemInfo::setDuration(qint64 ms)
{
    assignProperty(this, m_duration, ms, &HistoryItemInfo::durationChanged);
}

void HistoryItemInfo::setThumbnailPath(const QString& path)
{
    assignProperty(this, m_thumbnailPath, path, &HistoryItemInfo::thumbnailPathChanged);
}
