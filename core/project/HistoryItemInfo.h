/*
 * Carries the values that the history list shows for one project, with a change signal for each.
 * HistoryListModel creates the objects as its children and deletes them when their rows go, so a
 * pointer to one must not be kept across a change of the list.
 */
#pragma once

#include <QObject>

// One project in the history list.
class HistoryItemInfo : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString projectName READ projectName WRITE setProjectName NOTIFY projectNameChanged)
    Q_PROPERTY(QString filePath READ filePath WRITE setFilePath NOTIFY filePathChanged)
    Q_PROPERTY(qint64 createdTime READ createdTime WRITE setCreatedTime NOTIFY createdTimeChanged)
    Q_PROPERTY(qint64 modifiedTime READ modifiedTime WRITE setModifiedTime NOTIFY modifiedTimeChanged)
    Q_PROPERTY(qint64 duration READ duration WRITE setDuration NOTIFY durationChanged)
    Q_PROPERTY(QString thumbnailPath READ thumbnailPath WRITE setThumbnailPath NOTIFY thumbnailPathChanged)

public:
    using QObject::QObject;

    QString projectName() const { return m_projectName; }
    // Identifies the row: the model looks up projects by this path, compared as exact text.
    QString filePath() const { return m_filePath; }
    qint64 createdTime() const { return m_createdTime; } // ms since the epoch
    qint64 modifiedTime() const { return m_modifiedTime; } // ms since the epoch; the sort key
    qint64 duration() const { return m_duration; } // ms
    QString thumbnailPath() const { return m_thumbnailPath; }

    void setProjectName(const QString& name);
    void setFilePath(const QString& path);
    void setCreatedTime(qint64 ms);
    void setModifiedTime(qint64 ms);
    void setDuration(qint64 ms);
    void setThumbnailPath(const QString& path);

signals:
    void projectNameChanged();
    void filePathChanged();
    void createdTimeChanged();
    void modifiedTimeChanged();
    void durationChanged();
    void thumbnailPathChanged();

private:
    QString m_projectName;
    QString m_filePath;
    qint64 m_createdTime = 0;
    // Each merged save takes this anew from the project file's time on disk, if that file exists.
    qint64 m_modifiedTime = 0;
    // Not written to history.json, like the thumbnail path; both are read again from the project
    // file.
    qint64 m_duration = 0;
    QString m_thumbnailPath;
};
