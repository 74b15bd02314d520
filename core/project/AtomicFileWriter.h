#pragma once

#include <QByteArray>
#include <QString>

// Replaces a file with new content in one step: readers see the old file or the whole new
// one, and a failed write leaves the old file untouched.
class AtomicFileWriter
{
public:
    enum class Result {
        Written,
        OpenFailed, // the file or its folder cannot be written
        WriteFailed, // the content did not reach the disk whole (a full disk, a size limit)
    };

    AtomicFileWriter() = delete;

    static Result write(const QString& path, const QByteArray& content, QString* errorText = nullptr);
};
