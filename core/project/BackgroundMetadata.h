#pragma once

#include <QJsonObject>
#include <QString>

// The canvas background.
struct BackgroundMetadata {
    int type = 2; // 1 built-in picture, 2 plain colour, 3 the user's picture file
    QString builtInImageId;
    QString backgroundImagePath;
    QString backgroundColor = QStringLiteral("#1E1E1E");
    int colorType = 1; // 1 the user's own colour, 2 a preset

    QJsonObject toJson() const;
    static BackgroundMetadata fromJson(const QJsonObject& json);
};
