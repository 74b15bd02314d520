#pragma once

#include <QByteArray>
#include <QString>

// Replaces a file with new content in one step: readers see the old file or the whole new
// one, and a failed write leaves the old file untouched. A symbolic link at the path is
// replaced by a regular file, never written through: a received project or a shared folder
// could otherwise aim its fixed names at any file of the user's.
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
    // Removes a symbolic link at path (not its target), so that a writer that opens the path
    // makes a regular file there; false when a link is there and stays.
    static bool dropLink(const QString& path);
};
