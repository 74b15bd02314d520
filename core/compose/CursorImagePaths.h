#pragma once

#include <QString>

// A cursor image set; an empty path falls back to the arrow, which is required.
struct CursorImagePaths {
    QString cursorStyleId; // "000" for the built-in set
    QString arrowPath;
    QString pointerPath;
    QString textPath;
    QString waitPath;
    QString crossPath;
    QString sizeNSPath;
    QString sizeWEPath;
    QString sizeNWSEPath;
    QString sizeNESWPath;
    QString sizeAllPath;
    QString noPath;
    QString helpPath;
    QString progressPath;
    QString openHandPath;
    QString closedHandPath;
};
