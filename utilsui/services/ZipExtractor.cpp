/*
 * Unpacks a ZIP archive by its central directory rather than by scanning local headers. extract()
 * opens the file, has readDirectory() turn the directory into a list of entries, then passes each
 * name through targetOf() before extractEntry() streams the data to disk. The running byte count
 * and the cap flag are shared by all entries, so reaching the cap in one ends the whole run. Other
 * failures after the directory is read cost only the entry concerned.
 */
#include "services/ZipExtractor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSaveFile>
#include <QScopeGuard>
#include <QtDebug>

#include <zlib.h>

#include <sys/stat.h>

namespace {

constexpr quint32 kEndOfDirectory = 0x06054b50;
constexpr quint32 kDirectoryEntry = 0x02014b50;
constexpr quint32 kLocalHeader = 0x04034b50;
constexpr qint64 kChunk = 64 * 1024;

// ZIP numbers are little-endian: bytes 34 12 give 0x1234. The uchar casts keep a byte above 0x7f
// from being sign-extended. Nothing is bounds-checked here, so callers must make sure the bytes
// exist.
quint16 u16(const char* p)
{
    return quint16(uchar(p[0]) | uchar(p[1]) << 8);
}

quint32 u32(const char* p)
{
    return quint32(u16(p)) | quint32(u16(p + 2)) << 16;
}

} // namespace

// The root is stored absolute and cleaned because targetOf() compares path prefixes as text.
ZipExtractor::ZipExtractor(const QString& zipPath, const QString& destDir, qint64 maxBytes)
    : m_zipPath(zipPath)
    , m_root(QDir::cleanPath(QDir(destDir).absolutePath()))
    , m_maxBytes(maxBytes)
{
}

// Keeps the first error only, so later failures are logged without hiding the cause. It returns
// false so that callers can write "return fail(...)".
bool ZipExtractor::fail(const QString& text)
{
    if (m_error.isEmpty())
        m_error = text;
    qDebug().noquote() << "zip:" << text;
    return false;
}

bool ZipExtractor::readDirectory(QFile& archive, QList<Entry>& entries)
{
    // The end record lies in the last 22 bytes plus at most a 64 KB comment.
    const qint64 size = archive.size();
    const qint64 tail = qMin<qint64>(size, 22 + 0xffff);
    if (!archive.seek(size - tail))
        return fail(QStringLiteral("cannot read the archive"));
    const QByteArray end = archive.read(tail);
    qsizetype at = -1;
    // Searches backwards, so the match nearest the end of the file wins. A file shorter than 22
    // bytes starts with a negative index, skips the loop and is reported as not a zip.
    for (qsizetype i = end.size() - 22; i >= 0; --i) {
        if (u32(end.constData() + i) == kEndOfDirectory) {
            at = i;
            break;
        }
    }
    if (at < 0)
        return fail(QStringLiteral("not a zip archive"));
    const quint16 count = u16(end.constData() + at + 10);
    const qint64 directorySize = u32(end.constData() + at + 12);
    const qint64 directoryOffset = u32(end.constData() + at + 16);
    // Both 32-bit values were widened to qint64, so the sum cannot wrap around and slip past the
    // size check.
    if (directoryOffset + directorySize > size || !archive.seek(directoryOffset))
        return fail(QStringLiteral("damaged zip directory"));
    const QByteArray directory = archive.read(directorySize);
    qsizetype pos = 0;
    for (int i = 0; i < count; ++i) {
        // 46 is the fixed part of a directory record, which must be present before any field is
        // read.
        if (pos + 46 > directory.size() || u32(directory.constData() + pos) != kDirectoryEntry)
            return fail(QStringLiteral("damaged zip directory"));
        const char* p = directory.constData() + pos;
        Entry entry;
        const quint16 madeBy = u16(p + 4);
        entry.method = u16(p + 10);
        entry.crc = u32(p + 16);
        entry.compressedSize = u32(p + 20);
        const quint16 nameLength = u16(p + 28);
        const quint16 extraLength = u16(p + 30);
        const quint16 commentLength = u16(p + 32);
        const quint32 attributes = u32(p + 38);
        entry.localHeaderOffset = u32(p + 42);
        if (pos + 46 + nameLength > directory.size())
            return fail(QStringLiteral("damaged zip directory"));
        entry.name = QString::fromUtf8(p + 46, nameLength);
        entry.isDirectory = entry.name.endsWith(QLatin1Char('/'));
        // Unix mode in the high half when made on Unix (3).
        entry.isLink = (madeBy >> 8) == 3 && S_ISLNK(attributes >> 16);
        entries.append(entry);
        // Records are packed back to back: a 5-byte name with no extra field or comment moves on
        // by 51. If the lengths overrun the buffer, the check at the top of the next round stops
        // there.
        pos += 46 + nameLength + extraLength + commentLength;
    }
    return true;
}

QString ZipExtractor::targetOf(const QString& name) const
{
    const QString target = QDir::cleanPath(m_root + QLatin1Char('/') + name);
    // The trailing slash in the prefix matters: with root /a/b, "../bc" cleans to /a/bc, which
    // starts with /a/b but not with /a/b/. A name such as "x/../y" stays inside and is accepted as
    // /a/b/y.
    if (name.isEmpty() || QDir::isAbsolutePath(name) || !target.startsWith(m_root + QLatin1Char('/')))
        return {};
    // Every step below the folder that exists must be a plain folder or, last, a plain file.
    QString step = m_root;
    for (const QString& part : target.mid(m_root.size() + 1).split(QLatin1Char('/'))) {
        step += QLatin1Char('/') + part;
        const QFileInfo info(step);
        // Tested before exists(), which follows links and so reports a dangling link as missing.
        if (info.isSymLink())
            return {};
        if (!info.exists())
            break;
    }
    return target;
}

bool ZipExtractor::extractEntry(QFile& archive, const Entry& entry, const QString& target)
{
    char header[30];
    if (!archive.seek(entry.localHeaderOffset) || archive.read(header, 30) != 30 || u32(header) != kLocalHeader)
        return fail(QStringLiteral("damaged entry %1").arg(entry.name));
    // The name and extra lengths are taken from the local header, since its extra field may differ
    // from the directory's. With an offset of 100, a name of 5 and an extra of 28, the data starts
    // at 163.
    if (!archive.seek(entry.localHeaderOffset + 30 + u16(header + 26) + u16(header + 28)))
        return fail(QStringLiteral("damaged entry %1").arg(entry.name));
    if (entry.method != 0 && entry.method != Z_DEFLATED)
        return fail(QStringLiteral("unsupported compression in %1").arg(entry.name));

    // QSaveFile writes to a temporary file, so every return before commit() leaves an existing
    // target as it was.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("cannot write %1: %2").arg(target, out.errorString()));
    z_stream stream{};
    // Negative window bits select raw deflate, as ZIP data carries no zlib header or trailer.
    if (entry.method == Z_DEFLATED && inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return fail(QStringLiteral("cannot inflate %1").arg(entry.name));
    const auto release = qScopeGuard([&] {
        if (entry.method == Z_DEFLATED)
            inflateEnd(&stream);
    });
    QByteArray input;
    QByteArray output(kChunk, Qt::Uninitialized);
    uLong crc = crc32(0, nullptr, 0);
    // The size comes from the directory, because a local header may hold zero when the sizes
    // follow the data.
    qint64 left = entry.compressedSize;
    bool ended = false;
    // Writes a piece, counted against the cap; a short write cancels the file.
    const auto put = [&](const char* data, qint64 length) {
        // Checked before writing: with a cap of 1000 and 900 written, a piece of 100 passes and
        // one of 101 is refused. Bytes of files cancelled later stay counted.
        if (m_written + length > m_maxBytes) {
            m_capReached = true;
            return fail(QStringLiteral("the archive unpacks to more than %1 bytes").arg(m_maxBytes));
        }
        if (out.write(data, length) != length)
            return fail(QStringLiteral("cannot write %1: %2").arg(target, out.errorString()));
        m_written += length;
        crc = crc32(crc, reinterpret_cast<const Bytef*>(data), uInt(length));
        return true;
    };
    while (entry.method == 0 && left > 0) {
        input = archive.read(qMin(left, kChunk));
        if (input.isEmpty())
            break;
        left -= input.size();
        if (!put(input.constData(), input.size())) {
            out.cancelWriting();
            return false;
        }
    }
    while (entry.method == Z_DEFLATED) {
        // Refilled only once zlib has used everything, because next_in points into this buffer. A
        // failed read sets left to 0, so the loop ends instead of retrying forever.
        if (stream.avail_in == 0 && left > 0) {
            input = archive.read(qMin(left, kChunk));
            left = input.isEmpty() ? 0 : left - input.size();
            stream.next_in = reinterpret_cast<Bytef*>(input.data());
            stream.avail_in = uInt(input.size());
        }
        stream.next_out = reinterpret_cast<Bytef*>(output.data());
        stream.avail_out = uInt(output.size());
        const int result = inflate(&stream, Z_NO_FLUSH);
        // Z_BUF_ERROR only means no progress was possible, so it is not treated as damage here.
        if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) {
            out.cancelWriting();
            return fail(QStringLiteral("damaged data in %1").arg(entry.name));
        }
        if (!put(output.constData(), output.size() - stream.avail_out)) {
            out.cancelWriting();
            return false;
        }
        ended = result == Z_STREAM_END;
        // The end, or no input left to go on with (a cut archive).
        if (ended || (result == Z_BUF_ERROR && stream.avail_in == 0 && left <= 0))
            break;
    }
    // A stored entry has no end marker, so a cut one is caught by its checksum alone.
    if ((entry.method == Z_DEFLATED && !ended) || crc != entry.crc) {
        out.cancelWriting();
        return fail(QStringLiteral("damaged data in %1").arg(entry.name));
    }
    if (!out.flush() || !out.commit())
        return fail(QStringLiteral("cannot write %1: %2").arg(target, out.errorString()));
    return true;
}

bool ZipExtractor::extract()
{
    QFile archive(m_zipPath);
    if (!archive.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot open %1").arg(m_zipPath));
    QList<Entry> entries;
    if (!readDirectory(archive, entries))
        return false;
    if (!QFileInfo(m_root).isDir() && !QDir().mkpath(m_root))
        return fail(QStringLiteral("cannot make %1").arg(m_root));
    bool ok = true;
    for (const Entry& entry : std::as_const(entries)) {
        if (m_capReached)
            break;
        // Checked right before each entry is written, so what earlier entries created is taken
        // into account. Link entries get an empty target and share the refusal below.
        const QString target = entry.isLink ? QString() : targetOf(entry.name);
        if (target.isEmpty()) {
            qDebug() << "skipped zip entry:" << entry.name;
            ok = fail(QStringLiteral("refused entry %1").arg(entry.name));
            continue;
        }
        if (entry.isDirectory) {
            ok = QDir().mkpath(target) && ok;
            continue;
        }
        // An archive may list a file without listing its folder first.
        if (!QDir().mkpath(QFileInfo(target).absolutePath())) {
            ok = fail(QStringLiteral("cannot make the folder of %1").arg(target));
            continue;
        }
        // The call stands left of "&& ok" so that an earlier failure does not short-circuit it and
        // skip this entry.
        ok = extractEntry(archive, entry, target) && ok;
    }
    return ok && !m_capReached;
}
