#include "project/AtomicFileWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

AtomicFileWriter::Result AtomicFileWriter::write(const QString& path, const QByteArray& content,
                                                 QString* errorText)
{
    // QSaveFile writes to a link's target; without the link it renames onto the path itself.
    if (!dropLink(path)) {
        if (errorText)
            *errorText = QStringLiteral("cannot remove the link at %1").arg(path);
        return Result::OpenFailed;
    }
    QSaveFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::WriteOnly)) {
        if (errorText)
            *errorText = file.errorString();
        return Result::OpenFailed;
    }
    // QSaveFile takes a short write or a failed flush of its buffer for success and would
    // still replace the old file, so both are checked before the commit.
    if (file.write(content) != content.size() || !file.flush())
        file.cancelWriting();
    if (!file.commit()) {
        if (errorText)
            *errorText = file.errorString();
        return Result::WriteFailed;
    }
    return Result::Written;
}

bool AtomicFileWriter::dropLink(const QString& path)
{
    if (path.isEmpty() || !QFileInfo(path).isSymLink())
        return true;
    return QFile::remove(path);
}
