/*
 * Derives damaged inputs from valid files and hands them to a reader one at a time. For each
 * input, run asks mutate, which picks a valid file and sends it one to three times through
 * mutateOnce, and each pass makes one change to the bytes, the number text or the parsed JSON
 * tree. The choices draw from one generator through below, so an input depends on the seed and on
 * the calls made before it. A change that does not fit the input falls back to bit flips or leaves
 * it as it is, since an earlier pass may have broken or emptied it.
 */
#include "FileFuzzer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QtEndian>

#include <cstdlib>
#include <limits>

namespace {
// The order counts: mutateOnce turns a draw of 3 to 7 into these values by subtracting 3, and
// NodeChangeCount must stay last to give the number of changes.
enum NodeChange { TypeSwap, DeepNesting, LongString, HostilePath, BoundaryValue, NodeChangeCount };

void silence(QtMsgType, const QMessageLogContext&, const QString&) {}

// Replaces the target-th node (pre-order, the root is 0) with what `make` returns.
bool replaceAt(QJsonValue& value, int& index, int target, const std::function<QJsonValue(const QJsonValue&)>& make)
{
    // The index is shared by the whole recursion and grows by one per visited node. In
    // {"a":[1,2],"b":3} the root is 0, the array 1, its numbers 2 and 3, and the value of "b" is
    // 4.
    if (index++ == target) {
        value = make(value);
        return true;
    }
    if (value.isObject()) {
        QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            QJsonValue child = it.value();
            if (replaceAt(child, index, target, make)) {
                // Qt's JSON values are copies, so a changed child has to be stored back at each
                // level on the way up or the change would be lost.
                it.value() = child;
                value = object;
                return true;
            }
        }
    } else if (value.isArray()) {
        QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i) {
            QJsonValue child = array.at(i);
            if (replaceAt(child, index, target, make)) {
                array.replace(i, child);
                value = array;
                return true;
            }
        }
    }
    return false;
}

// Counts containers as well as leaves, the root included, so that every target below the count is
// a node replaceAt can reach.
int nodeCount(const QJsonValue& value)
{
    int count = 1;
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            count += nodeCount(it.value());
    } else if (value.isArray()) {
        for (const QJsonValue& child : value.toArray())
            count += nodeCount(child);
    }
    return count;
}
} // namespace

FileFuzzer::FileFuzzer(const QString& name, Kind kind, quint32 seed)
    : m_name(name)
    , m_kind(kind)
    , m_random(seed)
{
    const QFileInfo memory(QStringLiteral("/dev/shm"));
    if (memory.isDir() && memory.isWritable())
        m_scratch = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/korvanta-fuzz-XXXXXX"));
    // Covers both a system without a writable /dev/shm and a folder that could not be made there.
    if (!m_scratch || !m_scratch->isValid())
        m_scratch = std::make_unique<QTemporaryDir>();
}

QString FileFuzzer::scratchPath(const QString& relative) const
{
    return m_scratch->filePath(relative);
}

int FileFuzzer::inputCount(int normal)
{
    // A set variable wins whatever it holds: text that is not a number becomes 0, and run then
    // reads nothing.
    if (const char* forced = std::getenv("KORVANTA_FUZZ_INPUTS"))
        return std::atoi(forced);
#ifdef KORVANTA_SANITIZE
    return normal * 4;
#else
    return normal;
#endif
}

const QList<QByteArray>& FileFuzzer::boundaryNumbers()
{
    static const QList<QByteArray> numbers{
        "0", "-1", "1", "0.5", "-0.0", "127", "128", "-129", "32767", "32768", "-32769", "65536",
        "16777216", "16777217", "-16777217", "2147483647", "2147483648", "-2147483648",
        "-2147483649", "4294967296", "1099511627776", "9007199254740993", "9223372036854775807",
        "9223372036854775808", "-9223372036854775809", "18446744073709551616", "1e19", "-1e19",
        "3.4e38", "3.5e38", "-3.5e38", "1e300", "-1e300", "1.7976931348623157e308", "5e-324",
        "1e-320", "21474836.47", "1e999", "-1e999"};
    return numbers;
}

const QList<QString>& FileFuzzer::hostilePaths()
{
    static const QList<QString> paths{
        QStringLiteral("../outside"), QStringLiteral("../../outside/keep.txt"), QStringLiteral(".."),
        QStringLiteral("."), QStringLiteral("assets/../../outside"), QStringLiteral("/"),
        QStringLiteral("/tmp"), QStringLiteral("../outside/keep.korvanta"), QStringLiteral("a/../../b"),
        QStringLiteral("link/escape"), QString()};
    return paths;
}

int FileFuzzer::below(int n)
{
    // For n of 0 or 1 the answer is 0 and the generator does not advance. A caller that indexes a
    // list with the result must make sure the list is not empty, as mutate requires of the valid
    // files.
    return n <= 1 ? 0 : int(std::uniform_int_distribution<int>(0, n - 1)(m_random));
}

QByteArray FileFuzzer::mutate(const QList<QByteArray>& validFiles)
{
    QByteArray input = validFiles.at(below(int(validFiles.size())));
    const int depth = 1 + below(3);
    for (int i = 0; i < depth; ++i)
        input = mutateOnce(input);
    return input;
}

QByteArray FileFuzzer::mutateOnce(const QByteArray& input)
{
    if (m_kind == Kind::Binary) {
        switch (below(3)) {
        case 0:
            return flipBits(input);
        case 1:
            return truncate(input);
        default:
            return writeBoundaryWord(input);
        }
    }
    // Eight equally likely choices for JSON: 0 to 2 work on the text, 3 to 7 on a node of the
    // parsed tree.
    const int choice = below(3 + NodeChangeCount);
    if (choice == 0)
        return flipBits(input);
    if (choice == 1)
        return truncate(input);
    if (choice == 2)
        return replaceNumberText(input);
    return replaceNode(input, choice - 3);
}

QByteArray FileFuzzer::flipBits(QByteArray input)
{
    if (input.isEmpty())
        return input;
    const int flips = 1 + below(8);
    // The same bit may be drawn twice, which undoes the first flip.
    for (int i = 0; i < flips; ++i)
        input[below(int(input.size()))] ^= char(1 << below(8));
    return input;
}

QByteArray FileFuzzer::truncate(const QByteArray& input)
{
    // The extra 1 lets the length run from 0 to the full size, so the result may be empty or
    // unchanged.
    return input.left(below(int(input.size()) + 1));
}

QByteArray FileFuzzer::replaceNumberText(const QByteArray& input)
{
    // Works on the text and not on parsed values, so that numbers a double cannot hold, such as
    // 1e999, reach the reader as written. Digits inside strings and keys match too.
    static const QRegularExpression number(QStringLiteral("-?\\d+(\\.\\d+)?([eE][-+]?\\d+)?"));
    const QString text = QString::fromUtf8(input);
    QList<QRegularExpressionMatch> matches;
    for (auto it = number.globalMatch(text); it.hasNext();)
        matches.append(it.next());
    if (matches.isEmpty())
        return input;
    const QRegularExpressionMatch& match = matches.at(below(int(matches.size())));
    QString changed = text;
    changed.replace(match.capturedStart(), match.capturedLength(),
                    QString::fromLatin1(boundaryNumbers().at(below(int(boundaryNumbers().size())))));
    return changed.toUtf8();
}

QByteArray FileFuzzer::writeBoundaryWord(QByteArray input)
{
    // Eight bytes is the widest write, so from here on each width has at least one valid position:
    // with 8 bytes and width 8, below(1) gives 0.
    if (input.size() < 8)
        return flipBits(input);
    static const qint64 words[] = {0, -1, 1, std::numeric_limits<qint16>::max(), std::numeric_limits<qint16>::min(),
                                   std::numeric_limits<qint32>::max(), std::numeric_limits<qint32>::min(),
                                   std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min(),
                                   qint64(1) << 40, (qint64(1) << 24) + 1};
    const qint64 word = words[below(int(std::size(words)))];
    const int widths[] = {2, 4, 8};
    const int width = widths[below(3)];
    const int at = below(int(input.size()) - width + 1);
    char bytes[8];
    // The low byte comes first, so a narrow width keeps only the low part of the word: 2147483647
    // at width 2 writes ff ff, and 1 << 40 at width 4 writes four zero bytes.
    qToLittleEndian(word, bytes);
    for (int i = 0; i < width; ++i)
        input[at + i] = bytes[i];
    return input;
}

QJsonValue FileFuzzer::replacement(int kind, const QJsonValue& old)
{
    switch (kind) {
    case TypeSwap: {
        const QJsonValue others[] = {QJsonValue(QJsonValue::Null), QJsonValue(true), QJsonValue(7),
                                     QJsonValue(QStringLiteral("text")), QJsonValue(QJsonArray{1, 2}),
                                     QJsonValue(QJsonObject{{QStringLiteral("x"), 1}})};
        return others[below(int(std::size(others)))];
    }
    case DeepNesting: {
        QJsonValue nested = old;
        const int depth = 8 + below(120);
        // Objects and arrays alternate, starting with an object around the old value. The depth is
        // 8 to 127 levels, and a later pass may wrap further.
        for (int i = 0; i < depth; ++i)
            nested = (i % 2) ? QJsonValue(QJsonArray{nested}) : QJsonValue(QJsonObject{{QStringLiteral("x"), nested}});
        return nested;
    }
    case LongString:
        return QString(1000 + below(100000), QChar(u'A' + below(26)));
    case HostilePath:
        return hostilePaths().at(below(int(hostilePaths().size())));
    default: {
        // Boundary numbers as a double holds them; the text form reaches the rest.
        const double values[] = {std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
                                 std::numeric_limits<double>::denorm_min(), 2147483648.0, -2147483649.0,
                                 9.3e18, 16777217.0, 1e300, -0.0};
        return values[below(int(std::size(values)))];
    }
    }
}

QByteArray FileFuzzer::replaceNode(const QByteArray& input, int kind)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(input, &error);
    // An earlier pass may have left text that does not parse and so has no nodes to replace.
    if (error.error != QJsonParseError::NoError)
        return flipBits(input);
    QJsonValue root = document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
    const int target = below(nodeCount(root));
    int index = 0;
    replaceAt(root, index, target, [&](const QJsonValue& old) { return replacement(kind, old); });
    if (root.isObject())
        return QJsonDocument(root.toObject()).toJson(QJsonDocument::Compact);
    if (root.isArray())
        return QJsonDocument(root.toArray()).toJson(QJsonDocument::Compact);
    // When the target was the root itself, the new root may be a plain value. QJsonDocument holds
    // only objects and arrays, so 7 is written as [7].
    return QJsonDocument(QJsonArray{root}).toJson(QJsonDocument::Compact);
}

int FileFuzzer::run(const QList<QByteArray>& validFiles, int count,
                    const std::function<void(const QByteArray& input)>& read)
{
    const QString keep = scratchPath(m_name + QStringLiteral(".fuzz-input"));
    int done = 0;
    for (int i = 0; i < count; ++i) {
        const QByteArray input = mutate(validFiles);
        QFile file(keep);
        if (file.open(QIODevice::WriteOnly))
            file.write(input);
        // Closing flushes the input before the reader starts. A crash in the reader skips both the
        // removal below and the temporary folder's destructor, so the file stays for a replay.
        file.close();
        // The log is silenced only around the reader. A CapturedMessages object made before the
        // run records nothing from the reads, as its handler is replaced for that time.
        const QtMessageHandler previous = qInstallMessageHandler(silence);
        read(input);
        qInstallMessageHandler(previous);
        ++done;
    }
    QFile::remove(keep);
    return done;
}
