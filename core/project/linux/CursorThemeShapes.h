#pragma once

#include "project/linux/CursorShapeComparison.h"

#include <QByteArray>
#include <QList>

#include <optional>

namespace MouseTrack {

// The pictures of the desktop's cursor theme for every cursor-type code, read from its Xcursor
// files (the theme of XCURSOR_THEME, else "default", which names the distribution's theme, else
// Adwaita): every size the theme has, every frame of animated cursors. Read once, at first use.
class CursorThemeShapes
{
public:
    struct Shape
    {
        int code = 0;
        QByteArray name;
        int nominalSize = 0;
        CursorShapeComparison::Picture picture;
    };

    explicit CursorThemeShapes(QByteArray theme = themeOfEnvironment());

    static QByteArray themeOfEnvironment();
    const QByteArray& theme() const { return m_theme; }
    const QList<Shape>& shapes();

private:
    static QList<Shape> load(const QByteArray& theme);
    static void append(QList<Shape>& shapes, int code, const QByteArray& name, const QByteArray& theme, int size);

    QByteArray m_theme;
    std::optional<QList<Shape>> m_shapes;
};

} // namespace MouseTrack
