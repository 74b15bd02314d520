#pragma once

#include "subtitles/SubtitleRect.h"

#include <QString>

// One caption for GPUCompositor::renderSubtitle.
struct GPUSubtitleInfo {
    struct Color {
        float r = 0;
        float g = 0;
        float b = 0;
        float a = 1;
        friend bool operator==(const Color&, const Color&) = default;
    };

    QString text; // empty draws nothing
    SubtitleRect rect{0.f, 0.85f, 1.0f, 0.15f};
    QString fontFamily = QStringLiteral("Noto Sans");
    float fontSize = 48; // output pixels
    bool bold = false;
    bool italic = false;
    Color textColor{1, 1, 1, 1};
    Color outlineColor{0, 0, 0, 1};
    float outlineWidth = 2; // pixels; 0 or less draws no outline
    bool showBackground = false;
    Color backgroundColor{0, 0, 0, 0.5f};
    float backgroundPadding = 10; // pixels, only with the box shown
    float backgroundCornerRadius = 5; // pixels
    int alignment = 1; // 0 left, 2 right, anything else centred
};
