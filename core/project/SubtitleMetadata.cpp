/*
 * Converts the subtitle settings to and from JSON, handing the nested style and position objects
 * to their own types.
 */
#include "project/SubtitleMetadata.h"

#include "project/JsonRead.h"

QJsonObject SubtitleMetadata::toJson() const
{
    return {{QStringLiteral("enabled"), enabled},
            {QStringLiteral("srtPath"), srtPath},
            {QStringLiteral("style"), style.toJson()},
            {QStringLiteral("position"), position.toJson()}};
}

SubtitleMetadata SubtitleMetadata::fromJson(const QJsonObject& json)
{
    SubtitleMetadata s;
    // A missing key reads as off, although a new record starts with subtitles on.
    s.enabled = JsonRead::boolean(json, QStringLiteral("enabled"), false);
    s.srtPath = JsonRead::string(json, QStringLiteral("srtPath"));
    // An absent style or position keeps the new-record values; a present one is read.
    if (json.contains(QStringLiteral("style")))
        s.style = SubtitleStyleMetadata::fromJson(json.value(QStringLiteral("style")).toObject());
    if (json.contains(QStringLiteral("position")))
        s.position =
            SubtitlePositionMetadata::fromJson(json.value(QStringLiteral("position")).toObject());
    return s;
}
