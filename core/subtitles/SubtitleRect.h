#pragma once

#include <QMetaType>
#include <QtGlobal>

// A subtitle box in fractions of the canvas, origin top-left; all zero means no box.
struct SubtitleRect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    bool isEmpty() const { return x == 0.0f && y == 0.0f && width == 0.0f && height == 0.0f; }
    friend bool operator==(const SubtitleRect& a, const SubtitleRect& b)
    {
        return qFuzzyCompare(a.x, b.x) && qFuzzyCompare(a.y, b.y)
            && qFuzzyCompare(a.width, b.width) && qFuzzyCompare(a.height, b.height);
    }
    friend bool operator!=(const SubtitleRect& a, const SubtitleRect& b) { return !(a == b); }
};

Q_DECLARE_METATYPE(SubtitleRect)
