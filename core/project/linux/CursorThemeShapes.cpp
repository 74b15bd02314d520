#include "project/linux/CursorThemeShapes.h"

#include "project/MouseTrackCodes.h"

#include <QDebug>
#include <QSet>

#include <algorithm>
#include <memory>
#include <set>
#include <utility>

// Last: Xlib's macros (Bool, None …) must meet no other header.
#include <X11/Xcursor/Xcursor.h>

namespace MouseTrack {

namespace {

// The file names themes give each shape, the cursor font's and the CSS ones, blank-separated,
// the usual name first ("hand1" is left out: themes draw it as a pointing hand or an open one).
constexpr std::pair<int, const char*> kNames[] = {
    {CursorType_Arrow, "left_ptr default arrow"},
    {CursorType_Hand, "pointer hand2"},
    {CursorType_IBeam, "text xterm vertical-text"},
    {CursorType_Wait, "wait watch"},
    {CursorType_Cross, "crosshair cross tcross"},
    {CursorType_SizeNS, "ns-resize sb_v_double_arrow row-resize n-resize s-resize top_side bottom_side"},
    {CursorType_SizeWE, "ew-resize sb_h_double_arrow col-resize e-resize w-resize left_side right_side"},
    {CursorType_SizeNWSE, "nwse-resize bd_double_arrow nw-resize se-resize top_left_corner"
                          " bottom_right_corner"},
    {CursorType_SizeNESW, "nesw-resize fd_double_arrow ne-resize sw-resize top_right_corner"
                          " bottom_left_corner"},
    {CursorType_SizeAll, "all-scroll fleur move"},
    {CursorType_No, "not-allowed crossed_circle no-drop"},
    {CursorType_Help, "help question_arrow left_ptr_help"},
    {CursorType_Progress, "progress left_ptr_watch"},
    {CursorType_UpArrow, "up-arrow sb_up_arrow center_ptr"},
    {CursorType_OpenHand, "grab openhand"},
    {CursorType_ClosedHand, "grabbing closedhand"},
};

// Hot spots and sizes are checked before use: a damaged file must not reach the pixels.
constexpr XcursorDim kMaxSide = 512;
// Beyond this a cursor is larger than any screen-cast stream sends.
constexpr XcursorDim kLargestSize = 128;
constexpr int kProbedSizes[] = {16, 24, 32, 40, 48, 56, 64, 72, 96, 128};

struct ImagesDeleter
{
    void operator()(XcursorImages* images) const { XcursorImagesDestroy(images); }
};

} // namespace

CursorThemeShapes::CursorThemeShapes(QByteArray theme)
    : m_theme(std::move(theme))
{
}

QByteArray CursorThemeShapes::themeOfEnvironment()
{
    const QByteArray theme = qgetenv("XCURSOR_THEME");
    return theme.isEmpty() ? QByteArrayLiteral("default") : theme;
}

const QList<CursorThemeShapes::Shape>& CursorThemeShapes::shapes()
{
    if (m_shapes)
        return *m_shapes;
    m_shapes = load(m_theme);
    if (m_shapes->isEmpty() && m_theme != "Adwaita")
        m_shapes = load(QByteArrayLiteral("Adwaita"));
    if (m_shapes->isEmpty())
        qWarning() << "[Mouse][Wayland] 光标主题中没有找到光标图片:" << m_theme;
    else
        qDebug() << "[Mouse][Wayland] 光标主题" << m_theme << "图片" << m_shapes->size() << "张";
    return *m_shapes;
}

QList<CursorThemeShapes::Shape> CursorThemeShapes::load(const QByteArray& theme)
{
    // The sizes the theme draws, as its arrow has them: a request gets the nearest one.
    std::set<int> sizes;
    for (const int wanted : kProbedSizes) {
        const std::unique_ptr<XcursorImages, ImagesDeleter> arrow(
            XcursorLibraryLoadImages("left_ptr", theme.constData(), wanted));
        if (arrow && arrow->nimage > 0 && arrow->images[0] && arrow->images[0]->size <= kLargestSize)
            sizes.insert(int(arrow->images[0]->size));
    }
    QList<Shape> shapes;
    for (const auto& [code, names] : kNames) {
        for (const QByteArray& name : QByteArray(names).split(' ')) {
            for (const int size : sizes)
                append(shapes, code, name, theme, size);
        }
    }
    // Names that are links to one file give the same pictures: the first is kept.
    QSet<QByteArray> seen;
    QList<Shape> distinct;
    for (Shape& shape : shapes) {
        const QImage& image = shape.picture.image;
        const QByteArray key = QByteArray::number(image.width()) + 'x' + QByteArray::number(image.height()) + '@'
            + QByteArray::number(shape.picture.hotspot.x()) + ',' + QByteArray::number(shape.picture.hotspot.y())
            + QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
        if (!seen.contains(key)) {
            seen.insert(key);
            distinct.append(std::move(shape));
        }
    }
    return distinct;
}

void CursorThemeShapes::append(QList<Shape>& shapes, int code, const QByteArray& name, const QByteArray& theme,
                               int size)
{
    // libXcursor falls back to the "default" theme (and its Inherits=) for a missing name.
    const std::unique_ptr<XcursorImages, ImagesDeleter> images(
        XcursorLibraryLoadImages(name.constData(), theme.constData(), size));
    for (int i = 0; images && i < images->nimage; ++i) {
        const XcursorImage* image = images->images[i];
        // A file without this size answers with another: that one is taken at its own size.
        if (!image || int(image->size) != size || !image->pixels || image->width == 0 || image->height == 0
            || image->width > kMaxSide || image->height > kMaxSide || image->xhot >= image->width
            || image->yhot >= image->height)
            continue;
        QImage picture(int(image->width), int(image->height), QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < picture.height(); ++y)
            std::copy_n(image->pixels + size_t(y) * image->width, image->width,
                        reinterpret_cast<XcursorPixel*>(picture.scanLine(y)));
        shapes.append({code, name, size,
                       CursorShapeComparison::Picture::of(picture, QPoint(int(image->xhot), int(image->yhot)))});
    }
}

} // namespace MouseTrack
