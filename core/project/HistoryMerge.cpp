/*
 * Compares this process's rows with the file's paths by set lookups and returns indexes only, so
 * the caller applies the changes.
 */
#include "project/HistoryMerge.h"

#include <QHash>

HistoryMerge::Plan HistoryMerge::plan(const QStringList& local, const QSet<QString>& changed,
                                      const QSet<QString>& synced, const QStringList& disk,
                                      bool diskRead)
{
    Plan plan;
    QHash<QString, int> onDisk;
    for (int i = 0; i < disk.size(); ++i) {
        // The first of duplicate disk paths counts: for [a, b, a], path a maps to index 0.
        if (!onDisk.contains(disk.at(i)))
            onDisk.insert(disk.at(i), i);
    }
    const QSet<QString> inList(local.cbegin(), local.cend());
    for (int row = 0; row < local.size(); ++row) {
        const QString& path = local.at(row);
        if (changed.contains(path))
            continue;
        // A row that is neither on disk nor in synced gets no entry and so stays.
        if (onDisk.contains(path))
            plan.refreshRows.append({row, onDisk.value(path)});
        else if (diskRead && synced.contains(path))
            plan.dropRows.append(row);
    }
    QSet<QString> adopted;
    for (int i = 0; i < disk.size(); ++i) {
        const QString& path = disk.at(i);
        // A synced path absent from local was removed here, so adopting it would bring it back.
        if (inList.contains(path) || synced.contains(path) || adopted.contains(path))
            continue;
        adopted.insert(path);
        plan.adoptDiskIndexes.append(i);
    }
    return plan;
}
