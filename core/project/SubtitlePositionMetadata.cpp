/*
 * Converts the subtitle box placement to and from JSON, accepting an older key for the width.
 */
#include "project/SubtitlePositionMetadata.h"

#include "project/JsonRead.h"

QJsonObject SubtitlePositionMetadata::toJson() const
{
    return {{QStringLiteral("horizontalCenter"), horizontalCenter},
            {QStringLiteral("x"), x},
            {QStringLiteral("y"), y},
            {QStringLiteral("maxWidth"), maxWidth}};
}

SubtitlePositionMetadata SubtitlePositionMetadata::fromJson(const QJsonObject& json)
{
    using namespace JsonRead;
    SubtitlePositionMetadata p;
    p.horizontalCenter = boolean(json, QStringLiteral("horizontalCenter"), true);
    // These read defaults differ from the member initializers: a missing x gives 0.5, while a new
    // record has 0.1.
    p.x = float(number(json, QStringLiteral("x"), 0.5));
    p.y = float(number(json, QStringLiteral("y"), 0.85));
    // Older files named the width "width"; a present "maxWidth" key wins even when unreadable.
    const QString widthKey = !json.contains(QStringLiteral("maxWidth"))
                                     && json.contains(QStringLiteral("width"))
                                 ? QStringLiteral("width")
                                 : QStringLiteral("maxWidth");
    // A file with only "width": 0.7 gives 0.7; with neither key the result is 0.9. Saving writes
    // "maxWidth" alone.
    p.maxWidth = float(number(json, widthKey, 0.9));
    return p;
}
