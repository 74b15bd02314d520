/*
 * Groups the subtitle switch, file path, style and position so that they are saved and loaded as
 * one JSON object.
 */
#pragma once

#include "project/SubtitlePositionMetadata.h"
#include "project/SubtitleStyleMetadata.h"

#include <QJsonObject>
#include <QString>

// The project's subtitle settings.
struct SubtitleMetadata {
    bool enabled = true;
    QString srtPath;
    SubtitleStyleMetadata style;
    SubtitlePositionMetadata position;

    QJsonObject toJson() const;
    static SubtitleMetadata fromJson(const QJsonObject& json);
};
