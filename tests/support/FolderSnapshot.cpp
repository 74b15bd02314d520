/*
 * Walks a folder tree into a sorted map from relative path to a short description, so that
 * comparing two snapshots is a comparison of maps.
 */
#include "FolderSnapshot.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

FolderSnapshot::FolderSnapshot(const QString& folder)
{
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        QByteArray what;
        // Links are tested first because isDir follows a link and would report one to a folder as
        // a folder.
        if (info.isSymLink()) {
            what = "link " + info.symLinkTarget().toUtf8();
        } else if (info.isDir()) {
            what = "folder";
        } else {
            QFile file(path);
            what = "file ";
            if (file.open(QIODevice::ReadOnly))
                what += QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1).toHex();
        }
        m_entries.insert(QDir(folder).relativeFilePath(path), what);
    }
}

QStringList FolderSnapshot::differencesFrom(const FolderSnapshot& before) const
{
    QStringList changed;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        // A path missing from the earlier map yields an empty value, which never equals a stored
        // one, since each begins with "link ", "folder" or "file ". Added paths are thus found
        // here too.
        if (before.m_entries.value(it.key()) != it.value())
            changed.append(it.key());
    }
    for (auto it = before.m_entries.cbegin(); it != before.m_entries.cend(); ++it) {
        if (!m_entries.contains(it.key()))
            changed.append(it.key());
    }
    changed.sort();
    return changed;
}
