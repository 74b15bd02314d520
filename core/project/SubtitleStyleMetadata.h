#pragma once

#include <QColor>
#include <QJsonObject>
#include <QString>

// How subtitle text is drawn.
struct SubtitleStyleMetadata {
    QString fontFamily = QStringLiteral("Noto Sans");
    QString fontPath; // empty: by family
    float fontSize = 48.0f;
    QColor textColor = QColor(255, 255, 255);
    QColor outlineColor = QColor(0, 0, 0);
    float outlineWidth = 2.0f;
    QColor backgroundColor = QColor(0, 0, 0, 128);
    bool showBackground = true;
    float backgroundPadding = 10.0f;
    float backgroundCornerRadius = 5.0f;
    int alignment = 1;
    bool bold = true;
    bool italic = false;

    QJsonObject toJson() const;
    // Missing or wrongly typed keys take read defaults, which differ from a new record's.
    static SubtitleStyleMetadata fromJson(const QJsonObject& json);
};
