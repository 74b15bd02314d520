#pragma once

#include <QJsonObject>

// Where the subtitle box sits, in fractions of the canvas.
struct SubtitlePositionMetadata {
    bool horizontalCenter = true; // x is then not used
    float x = 0.1f;
    float y = 0.8f;
    float maxWidth = 0.5f;

    QJsonObject toJson() const;
    static SubtitlePositionMetadata fromJson(const QJsonObject& json);
};
