#include "project/AtomicFileWriter.h"

#include <QSaveFile>

AtomicFileWriter::Result AtomicFileWriter::write(const QString& path, const QByteArray& content,
                                                 QString* errorText)
{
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
