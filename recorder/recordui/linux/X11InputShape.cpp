/*
 * Limits where a window takes mouse input by sending rectangles to the X server. set() converts
 * the region to pixels, applies it to the window and then climbs the window tree, repeating it on
 * the enclosing frames. current() reads back the window's own shape only. Both do nothing useful
 * without an X11 connection and the Shape extension.
 */
#include "linux/X11InputShape.h"

#include <QDebug>
#include <QGuiApplication>
#include <QWindow>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {
// Null when there is no application object or it does not run on X11.
xcb_connection_t* connection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

bool hasShape(xcb_connection_t* c)
{
    // The reply belongs to xcb's cache and must not be freed, unlike the replies below.
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_shape_id);
    return extension && extension->present;
}
}

void X11InputShape::set(QWindow* window, const QRegion& region)
{
    xcb_connection_t* c = connection();
    if (!window || !c || !hasShape(c)) {
        static bool warned = false;
        if (!warned)
            qWarning() << "[HolderWindow] X Shape extension missing: the window keeps its whole input area";
        warned = true;
        return;
    }
    // Window-local logical coordinates to the window's pixels.
    const qreal ratio = window->devicePixelRatio();
    std::vector<xcb_rectangle_t> rects;
    for (const QRect& r : region) {
        // Edges are rounded, not widths, so that neighbours still meet: at ratio 1.5, x 1 and
        // width 1 span pixels 2 to 3, and the next rectangle starts at 3.
        const int x = int(std::lround(r.x() * ratio));
        const int y = int(std::lround(r.y() * ratio));
        const int right = int(std::lround((r.x() + r.width()) * ratio));
        const int bottom = int(std::lround((r.y() + r.height()) * ratio));
        // A rectangle that rounds away to nothing still keeps one pixel.
        rects.push_back({int16_t(x), int16_t(y), uint16_t(std::max(right - x, 1)), uint16_t(std::max(bottom - y, 1))});
    }
    // winId() creates the native window if it does not exist yet.
    const auto id = xcb_window_t(window->winId());
    // An empty region sends zero rectangles, which leaves the window with no input area at all.
    xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, id, 0, 0,
                         uint32_t(rects.size()), rects.data());
    // A reparenting window manager's frame would take the clicks the window lets through:
    // each frame up to the root gets the same shape, at the window's place in it.
    xcb_window_t child = id;
    // Climbs at most four levels; each level waits for replies from the server.
    for (int depth = 0; depth < 4; ++depth) {
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, child), nullptr);
        if (!tree)
            break;
        const xcb_window_t parent = tree->parent;
        const xcb_window_t root = tree->root;
        std::free(tree);
        if (parent == root || parent == XCB_WINDOW_NONE)
            break;
        // The offset is measured from the original window, not from the last child, so it already
        // includes every level in between.
        xcb_translate_coordinates_reply_t* offset =
            xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, id, parent, 0, 0), nullptr);
        if (!offset)
            break;
        xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, parent,
                             offset->dst_x, offset->dst_y, uint32_t(rects.size()), rects.data());
        std::free(offset);
        child = parent;
    }
    // Shape requests have no reply and could otherwise stay in xcb's buffer.
    xcb_flush(c);
}

QRegion X11InputShape::current(QWindow* window)
{
    xcb_connection_t* c = connection();
    if (!window || !c || !hasShape(c))
        return {};
    const auto id = xcb_window_t(window->winId());
    xcb_shape_get_rectangles_reply_t* reply =
        xcb_shape_get_rectangles_reply(c, xcb_shape_get_rectangles(c, id, XCB_SHAPE_SK_INPUT), nullptr);
    // A failed query returns an empty region, which looks the same as a window that takes no
    // input.
    if (!reply)
        return {};
    QRegion region;
    const xcb_rectangle_t* rects = xcb_shape_get_rectangles_rectangles(reply);
    const int count = xcb_shape_get_rectangles_rectangles_length(reply);
    for (int i = 0; i < count; ++i)
        region += QRect(rects[i].x, rects[i].y, rects[i].width, rects[i].height);
    std::free(reply);
    return region;
}
