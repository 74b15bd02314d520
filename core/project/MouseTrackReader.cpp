/*
 * Loads pointer tracks from binary or JSON files, choosing the parser by detectFormat. Both
 * parsers replace out-of-range header values and point times with 0 before storing them, and
 * create a ReadWarnings for the path before those checks report anything. A file that cannot be
 * used ends in fail, which records the message and returns null. readMultiple gathers the tracks
 * of one recording by screen number, while validate and readHeader answer narrower questions
 * without building a track.
 */
#include "project/MouseTrackReader.h"

#include "project/JsonRead.h"
#include "project/MouseTrackWriter.h"
#include "project/ReadWarnings.h"

#include <QDataStream>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <algorithm>

namespace MouseTrack {

namespace {
// A value outside the range later arithmetic can hold takes its read default 0.
qint64 within(qint64 value, qint64 low, qint64 high, const char* field)
{
    // Both bounds are allowed. A value outside them becomes 0 rather than the nearest bound, so a
    // time of -5 and one far too large both read as 0.
    if (value >= low && value <= high)
        return value;
    ReadWarnings::replaced(QLatin1String(field));
    return 0;
}

// Changes the header in place, field by field. Magic, version, screen index and point count are
// not touched here. The casts back to 32 bits lose nothing, because a value is either returned as
// it came or replaced by 0.
void checkHeader(MouseTrackHeader& header)
{
    constexpr qint64 kMax = JsonRead::kMaxCoordinate;
    header.x = qint32(within(header.x, -kMax, kMax, "offset"));
    header.y = qint32(within(header.y, -kMax, kMax, "offset"));
    header.width = qint32(within(header.width, -kMax, kMax, "size"));
    header.height = qint32(within(header.height, -kMax, kMax, "size"));
    header.startTime = within(header.startTime, 0, JsonRead::kMaxWallClockMs, "startTime");
    header.duration = within(header.duration, 0, JsonRead::kMaxTimeMs, "duration");
}

MouseTrackPoint checkedPoint(MouseTrackPoint point)
{
    point.t = within(point.t, 0, JsonRead::kMaxTimeMs, "t");
    return point;
}
} // namespace

// The name decides first: "a.mtrack.json" is JSON without being opened, and a name with neither
// ending is taken as binary. Only a ".mtrack" name has its content looked at. A file that cannot
// be opened counts as binary, so the chosen reader then reports the open error.
OutputFormat MouseTrackReader::detectFormat(const QString& path)
{
    if (path.endsWith(QLatin1String(".json"), Qt::CaseInsensitive))
        return OutputFormat_Json;
    if (!path.endsWith(QLatin1String(".mtrack"), Qt::CaseInsensitive))
        return OutputFormat_Binary;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return OutputFormat_Binary;
    // The first byte settles it, without skipping white space. A binary track cannot be mistaken
    // for JSON, as its magic begins with the byte "D".
    const QByteArray head = file.read(4);
    if (!head.isEmpty() && (head.at(0) == '{' || head.at(0) == '['))
        return OutputFormat_Json;
    return OutputFormat_Binary;
}

std::unique_ptr<MouseTrackData> MouseTrackReader::read(const QString& path)
{
    return detectFormat(path) == OutputFormat_Json ? readJson(path) : readBinary(path);
}

std::unique_ptr<MouseTrackData> MouseTrackReader::readBinary(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("Cannot open file: %1").arg(file.errorString()));
    ReadWarnings warnings(path);
    QDataStream stream(&file);
    // QDataStream defaults to big-endian, so this must precede the first read or the magic would
    // not match.
    stream.setByteOrder(QDataStream::LittleEndian);
    MouseTrackHeader header = MouseTrackHeader::readBinary(stream);
    // The status is tested as well because a file shorter than the header still yields a filled
    // struct. Versions 0 and 1 are accepted.
    if (stream.status() != QDataStream::Ok || header.magic != MouseTrackHeader::kMagic || header.version >= 2)
        return fail(QStringLiteral("Invalid file format or version"));
    checkHeader(header);

    auto track = std::make_unique<MouseTrackData>(header.screenIndex);
    track->header = header;
    // The header only says how many points to expect; never reserve more than the file holds.
    const quint32 expected = quint32(header.pointCount);
    // Whole records that fit after the header: a file of 245 bytes has (245 - 60) / 18 = 10. A
    // negative point count turns into a huge unsigned number, and this limit keeps it from driving
    // the reservation.
    const qint64 room = std::max<qint64>(0, file.size() - MouseTrackHeader::kBinarySize) / MouseTrackPoint::kBinarySize;
    track->reservePoints(size_t(std::min<qint64>(expected, room)));
    // Stops at the expected count, so bytes after the last announced point are ignored.
    for (quint32 read = 0; read < expected; ++read) {
        if (!stream.atEnd()) {
            const MouseTrackPoint point = MouseTrackPoint::readBinary(stream);
            // A point cut short by the end of the file is dropped.
            if (stream.status() == QDataStream::Ok) {
                track->addPoint(checkedPoint(point));
                continue;
            }
        }
        // A short file is not a failure: the points read so far are still returned, with the error
        // string set. The number equals the points kept, so 10 good records out of 12 give "at
        // point 10". The header keeps its stored point count, which can then exceed the list's
        // size.
        m_errorString = QStringLiteral("Unexpected end of file at point %1").arg(read);
        qWarning() << "[Mouse] 轨迹读取失败:" << m_errorString;
        break;
    }
    qDebug() << "[Mouse] 轨迹已读(binary):" << path << "点数:" << track->points.size();
    return track;
}

std::unique_ptr<MouseTrackData> MouseTrackReader::readJson(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return fail(QStringLiteral("Cannot open file: %1").arg(file.errorString()));
    const QByteArray bytes = file.readAll();
    file.close();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return fail(QStringLiteral("JSON parse error: %1").arg(error.errorString()));
    if (!document.isObject())
        return fail(QStringLiteral("Invalid JSON structure: expected object"));

    ReadWarnings warnings(path);
    const QJsonObject object = document.object();
    MouseTrackHeader header = MouseTrackHeader::fromJson(object);
    checkHeader(header);
    auto track = std::make_unique<MouseTrackData>(header.screenIndex);
    track->header = header;
    // A missing or mistyped points value gives an empty array, and so a valid track without
    // points.
    const QJsonArray points = object.value(QStringLiteral("points")).toArray();
    track->reservePoints(size_t(points.size()));
    for (const QJsonValue& value : points) {
        // Elements that are not objects are skipped without an error.
        if (value.isObject())
            track->addPoint(checkedPoint(MouseTrackPoint::fromJson(value.toObject())));
    }
    // The JSON form has no point count, so it is derived here. This also replaces the duration
    // read from the recording object with the span of the points.
    track->updateHeaderStats();
    qDebug() << "[Mouse] 轨迹已读(JSON):" << path << "点数:" << track->points.size();
    return track;
}

std::map<int, std::unique_ptr<MouseTrackData>> MouseTrackReader::readMultiple(const QString& basePath,
                                                                              OutputFormat format)
{
    std::map<int, std::unique_ptr<MouseTrackData>> tracks;
    const QFileInfo base(basePath);
    // With base name "rec" and extension ".mtrack", "rec_screen2.mtrack" matches and captures 2.
    // Escaping makes a dot in the base name match only a dot.
    const QRegularExpression pattern(QStringLiteral("^%1_screen(\\d+)%2$")
                                         .arg(QRegularExpression::escape(base.fileName()),
                                              QRegularExpression::escape(MouseTrackWriter::extension(format))));
    const QDir folder = base.dir();
    const QStringList names = folder.entryList(QDir::Files, QDir::Unsorted);
    for (const QString& name : names) {
        const QRegularExpressionMatch match = pattern.match(name);
        if (!match.hasMatch())
            continue;
        bool fits = false;
        int index = match.captured(1).toInt(&fits);
        // A run of digits too long for an int is filed under 0.
        if (!fits)
            index = 0;
        const QString path = folder.filePath(name);
        // The format argument only selects file names; the parser is chosen again per file, so
        // JSON text under a ".mtrack" name still loads.
        std::unique_ptr<MouseTrackData> track = detectFormat(path) == OutputFormat_Json ? readJson(path)
                                                                                       : readBinary(path);
        // An unreadable file is left out and the rest go on, so the error string tells of the
        // latest problem only. The map holds one track per number.
        if (track)
            tracks[index] = std::move(track);
    }
    qDebug() << "[Mouse] 多轨已读:" << tracks.size() << "个文件 路径:" << basePath;
    return tracks;
}

// A quick test rather than a full read. JSON must parse and have the points and screen keys, whose
// types are not examined; for binary only the four magic bytes count. The version is left to
// readBinary, so a file can pass here and still be refused there.
bool MouseTrackReader::validate(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_errorString = QStringLiteral("Cannot open file");
        return false;
    }
    if (detectFormat(path) == OutputFormat_Json) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
        if (error.error != QJsonParseError::NoError) {
            m_errorString = error.errorString();
            return false;
        }
        if (!document.isObject()) {
            m_errorString = QStringLiteral("Invalid JSON structure");
            return false;
        }
        const QJsonObject object = document.object();
        return object.contains(QStringLiteral("points")) && object.contains(QStringLiteral("screen"));
    }
    QDataStream stream(&file);
    stream.setByteOrder(QDataStream::LittleEndian);
    qint32 magic = 0;
    stream >> magic;
    if (stream.status() != QDataStream::Ok || magic != MouseTrackHeader::kMagic) {
        m_errorString = QStringLiteral("Invalid magic number");
        return false;
    }
    return true;
}

MouseTrackHeader MouseTrackReader::readHeader(const QString& path)
{
    ReadWarnings warnings(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_errorString = QStringLiteral("Cannot open file");
        // A failed open or parse gives a default header, so the error string is what tells it from
        // a real one.
        return {};
    }
    if (detectFormat(path) == OutputFormat_Json) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
        if (error.error != QJsonParseError::NoError) {
            m_errorString = error.errorString();
            return {};
        }
        // Here the duration is the one stored in the file and the point count stays 0, since the
        // points are not examined.
        MouseTrackHeader header = MouseTrackHeader::fromJson(document.object());
        checkHeader(header);
        return header;
    }
    QDataStream stream(&file);
    stream.setByteOrder(QDataStream::LittleEndian);
    MouseTrackHeader header = MouseTrackHeader::readBinary(stream);
    checkHeader(header);
    return header;
}

// Returns a null track so that the parsers can record, log and leave in a single return statement.
std::unique_ptr<MouseTrackData> MouseTrackReader::fail(const QString& message)
{
    m_errorString = message;
    qWarning() << "[Mouse] 轨迹读取失败:" << message;
    return nullptr;
}

} // namespace MouseTrack
