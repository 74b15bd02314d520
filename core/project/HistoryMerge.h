#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// Merges this process's history list with the history file that other processes may have
// rewritten since this one last read or wrote it. Entries are matched by project path:
// what this process removed stays removed, what it added or renamed stays as it has it,
// what another process added is taken in, and what another process removed goes.
class HistoryMerge
{
public:
    struct Plan {
        QList<int> dropRows; // local rows to remove, ascending
        QList<int> adoptDiskIndexes; // disk entries to add, in disk order
        QList<std::pair<int, int>> refreshRows; // local row takes the disk entry's values
    };

    HistoryMerge() = delete;

    // local: this process's paths in row order; changed: paths this process added or renamed
    // since the last sync; synced: the paths of the file at the last sync; disk: the paths
    // in the file now, when it could be read (diskRead), else nothing is taken as removed.
    static Plan plan(const QStringList& local, const QSet<QString>& changed,
                     const QSet<QString>& synced, const QStringList& disk, bool diskRead);
};
