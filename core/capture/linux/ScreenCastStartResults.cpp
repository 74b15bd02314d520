/*
 * Turns the untyped map of a Start reply into checked values. The stream list is read first, and
 * without a first stream that has a node the whole reply is refused. Position, size, source type
 * and token are each optional: a bad one is left at its default and the rest is kept.
 */
#include "capture/linux/ScreenCastStartResults.h"

#include <QDBusArgument>
#include <QDBusVariant>

#include <cstdlib>

namespace {
constexpr int kMaxCoordinate = 1 << 20;
constexpr int kMaxSide = 1 << 16;
constexpr int kMaxTokenLength = 512;

// A pair of int32 given as (ii); nothing for any other shape.
std::optional<QPoint> intPair(const QVariant& value)
{
    // Qt hands over a D-Bus structure still packed as a QDBusArgument, so the signature is checked
    // before anything is read out of it.
    if (value.userType() != qMetaTypeId<QDBusArgument>())
        return std::nullopt;
    const QDBusArgument argument = value.value<QDBusArgument>();
    if (argument.currentSignature() != QLatin1String("(ii)"))
        return std::nullopt;
    int first = 0;
    int second = 0;
    argument.beginStructure();
    argument >> first >> second;
    argument.endStructure();
    return QPoint(first, second);
}

// Accepts 1 to 512 characters from '!' to '~': printable ASCII without the space, so no control
// characters or line breaks reach the settings file.
bool isUsableToken(const QString& token)
{
    if (token.isEmpty() || token.size() > kMaxTokenLength)
        return false;
    for (const QChar c : token) {
        if (c.unicode() < 0x21 || c.unicode() > 0x7e)
            return false;
    }
    return true;
}
}

std::optional<ScreenCastStartResults> ScreenCastStartResults::parse(const QVariantMap& results, QString* problem)
{
    const QVariant streams = results.value(QStringLiteral("streams"));
    if (streams.userType() != qMetaTypeId<QDBusArgument>()
        || streams.value<QDBusArgument>().currentSignature() != QLatin1String("a(ua{sv})")) {
        *problem = QStringLiteral("门户未返回可用的流 (streams)");
        return std::nullopt;
    }
    ScreenCastStartResults parsed;
    const QDBusArgument list = streams.value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        quint32 node = 0;
        QVariantMap properties;
        list.beginStructure();
        // Later streams are read as well, though not used: the list moves on only by reading, and
        // atEnd() would otherwise never come true.
        list >> node >> properties;
        list.endStructure();
        // With one source asked for, the first stream is the one; later ones are left alone.
        if (++parsed.streamCount > 1)
            continue;
        parsed.nodeId = node;
        // Negative positions are fine, since a monitor may lie left of or above the origin:
        // (-1920, 0) is kept, while a coordinate of 1048576 or beyond in either direction leaves
        // the position unset.
        if (const std::optional<QPoint> at = intPair(properties.value(QStringLiteral("position")));
            at && std::abs(at->x()) < kMaxCoordinate && std::abs(at->y()) < kMaxCoordinate)
            parsed.position = at;
        // Both sides must be at least 1 and at most 65536; a size of 0 by 1080 counts as not
        // given.
        if (const std::optional<QPoint> extent = intPair(properties.value(QStringLiteral("size")));
            extent && extent->x() > 0 && extent->y() > 0 && extent->x() <= kMaxSide && extent->y() <= kMaxSide)
            parsed.size = QSize(extent->x(), extent->y());
        const QVariant type = properties.value(QStringLiteral("source_type"));
        if (type.typeId() == QMetaType::UInt)
            parsed.sourceType = type.toUInt();
    }
    list.endArray();
    // Node 0 is refused too, as it is also the value of a nodeId that was never set.
    if (parsed.streamCount == 0 || parsed.nodeId == 0) {
        *problem = QStringLiteral("门户返回的流无效 (streams=%1 node=%2)").arg(parsed.streamCount).arg(parsed.nodeId);
        return std::nullopt;
    }
    const QVariant token = results.value(QStringLiteral("restore_token"));
    // An unusable token does not fail the start; the choice is just not restored next time.
    if (token.typeId() == QMetaType::QString && isUsableToken(token.toString()))
        parsed.restoreToken = token.toString();
    return parsed;
}
