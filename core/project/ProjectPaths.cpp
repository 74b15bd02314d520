/*
 * Judges names and paths before they are used on disk: names by an allowed set of characters,
 * paths by comparing their canonical forms. A path that does not exist has no canonical form and
 * fails both folder checks. The stricter folder check runs the looser one first, then also rejects
 * links that stay inside the folder.
 */
#include "project/ProjectPaths.h"

#include <QDir>
#include <QFileInfo>

namespace ProjectPaths {

bool isPlainName(const QString& name)
{
    if (name.isEmpty())
        return false;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')
                        || u == '_' || u == '-';
        if (!ok)
            return false;
    }
    return true;
}

bool isInsideFolder(const QString& path, const QString& folder)
{
    const QString target = QFileInfo(path).canonicalFilePath();
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (target.isEmpty() || root.isEmpty())
        return false;
    // The added slash keeps siblings out: with root /a/b, neither /a/bc/x nor /a/b itself passes.
    return target.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/'));
}

bool isPlainlyInsideFolder(const QString& path, const QString& folder)
{
    if (!isInsideFolder(path, folder))
        return false;
    // The resolved path must be the folder's resolved path followed by the same relative
    // steps: a link anywhere below the folder changes it.
    const QString relative = QDir(QFileInfo(folder).absoluteFilePath())
                                 .relativeFilePath(QFileInfo(path).absoluteFilePath());
    // If /p/l links to /p/m, the path /p/l/x is expected as /p/l/x but resolves to /p/m/x, so it
    // is refused.
    const QString expected =
        QDir::cleanPath(QFileInfo(folder).canonicalFilePath() + QLatin1Char('/') + relative);
    return QFileInfo(path).canonicalFilePath() == expected;
}

} // namespace ProjectPaths
