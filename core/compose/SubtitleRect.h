/*
 * Describes where a caption sits on the canvas and lets two such boxes be compared with a small
 * relative tolerance.
 */
#pragma once

#include <QMetaType>

#include <algorithm>
#include <cmath>

// A caption box in canvas fractions, origin top-left; (0, 0, 0, 0) means no box.
struct SubtitleRect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;

    bool isNull() const { return x == 0 && y == 0 && width == 0 && height == 0; }

    friend bool operator==(const SubtitleRect& a, const SubtitleRect& b)
    {
        return fuzzyEqual(a.x, b.x) && fuzzyEqual(a.y, b.y) && fuzzyEqual(a.width, b.width)
            && fuzzyEqual(a.height, b.height);
    }
    friend bool operator!=(const SubtitleRect& a, const SubtitleRect& b) { return !(a == b); }

private:
    static bool fuzzyEqual(float a, float b)
    {
        // The tolerance shrinks with the smaller value: 0.5 matches 0.500001, while 0 matches
        // nothing but 0.
        return std::fabs(a - b) * 100000.f <= std::min(std::fabs(a), std::fabs(b));
    }
};

Q_DECLARE_METATYPE(SubtitleRect)
