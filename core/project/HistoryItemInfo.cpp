#include "HistoryItemInfo.h"

void HistoryItemInfo::setProjectName(const QString& name)
{
    assign(m_projectName, name, &HistoryItemInfo::projectNameChanged);
}

void HistoryItemInfo::setFilePath(const QString& path)
{
    assign(m_filePath, path, &HistoryItemInfo::filePathChanged);
}

void HistoryItemInfo::setCreatedTime(qint64 ms)
{
    assign(m_createdTime, ms, &HistoryItemInfo::createdTimeChanged);
}

void HistoryItemInfo::setModifiedTime(qint64 ms)
{
    assign(m_modifiedTime, ms, &HistoryItemInfo::modifiedTimeChanged);
}

void HistoryItemInfo::setDuration(qint64 ms)
{
    assign(m_duration, ms, &HistoryItemInfo::durationChanged);
}

void HistoryItemInfo::setThumbnailPath(const QString& path)
{
    assign(m_thumbnailPath, path, &HistoryItemInfo::thumbnailPathChanged);
}
