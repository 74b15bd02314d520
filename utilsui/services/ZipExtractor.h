#pragma once

#include <QString>
#include <QtGlobal>

class QFile;

// Extracts a ZIP archive into a folder, entry by entry in pieces, so memory stays flat
// however far an entry inflates. Nothing is written outside the folder or through a link
// already in it; the bytes written in total never pass a cap; each file is written whole (every
// write checked) before it replaces what was there.
class ZipExtractor
{
public:
    ZipExtractor(const QString& zipPath, const QString& destDir, qint64 maxBytes);

    // False when the archive cannot be read, an entry is refused or a file could not be written
    // whole; entries that can be extracted still are, unless the cap was reached.
    bool extract();
    QString errorText() const { return m_error; }

private:
    struct Entry {
        QString name;
        quint16 method = 0;
        quint32 crc = 0;
        qint64 compressedSize = 0;
        qint64 localHeaderOffset = 0;
        bool isDirectory = false;
        bool isLink = false;
    };

    bool readDirectory(QFile& archive, QList<Entry>& entries);
    // The entry's path in the folder; empty when it would leave the folder or pass a link.
    QString targetOf(const QString& name) const;
    bool extractEntry(QFile& archive, const Entry& entry, const QString& target);
    bool fail(const QString& text);

    QString m_zipPath;
    QString m_root;
    qint64 m_maxBytes;
    qint64 m_written = 0;
    bool m_capReached = false;
    QString m_error;
};
