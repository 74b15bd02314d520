#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// Every entry below a folder (links not followed) with what it is: a link's target, a file's
// content hash or a folder, so two snapshots tell what a reader created, changed or deleted.
class FolderSnapshot
{
public:
    explicit FolderSnapshot(const QString& folder);

    // Relative paths that were added, removed or changed since `before`.
    QStringList differencesFrom(const FolderSnapshot& before) const;

private:
    QMap<QString, QByteArray> m_entries;
};
