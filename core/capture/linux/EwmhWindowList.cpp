/*
 * Builds a description of each application window from the properties it carries on the X server.
 * clientIds() settles which windows count and in what order, and windows() then reads each one's
 * properties and asks CompositeWindowStack::placement() where it lies. The reads go through
 * property(), which yields raw bytes, and cardinals(), which turns them into 32-bit numbers; a
 * missing property becomes an empty value, so callers test for emptiness instead of errors.
 * Nothing is kept between calls.
 */
#include "capture/linux/EwmhWindowList.h"

#include "capture/linux/CompositeWindowStack.h"
#include "capture/linux/XcbConnection.h"

#include <QByteArray>

#include <cstdlib>
#include <cstring>

namespace {
// A property's value as raw bytes (32-bit items in host order), empty when it is missing.
QByteArray property(XcbConnection& connection, xcb_window_t window, xcb_atom_t atom, xcb_atom_t type,
                    uint32_t maxItems = 1u << 20)
{
    if (atom == XCB_ATOM_NONE)
        return {};
    xcb_connection_t* c = connection.get();
    // The limit counts 32-bit units even for text: 4096 allows 16,384 bytes, and a longer value is
    // cut there. A property of another type than the one asked for comes back without a value.
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, atom, type, 0, maxItems), nullptr);
    if (!reply)
        return {};
    const QByteArray value(static_cast<const char*>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
    std::free(reply);
    return value;
}

QList<uint32_t> cardinals(const QByteArray& bytes)
{
    // Only whole items are taken, so 10 bytes give 2 numbers and the last 2 bytes are dropped.
    QList<uint32_t> values(bytes.size() / 4);
    if (!values.isEmpty())
        std::memcpy(values.data(), bytes.constData(), std::size_t(values.size()) * 4);
    return values;
}
}

std::vector<xcb_window_t> EwmhWindowList::clientIds(XcbConnection& connection)
{
    const xcb_window_t root = connection.root();
    // The stacking list comes first because it runs from bottom to top; the other is in the order
    // the windows were first mapped. An empty list counts as a missing one.
    for (const char* name : {"_NET_CLIENT_LIST_STACKING", "_NET_CLIENT_LIST"}) {
        const QList<uint32_t> ids = cardinals(property(connection, root, connection.atom(name), XCB_ATOM_WINDOW));
        if (!ids.isEmpty())
            return std::vector<xcb_window_t>(ids.cbegin(), ids.cend());
    }
    // No EWMH window manager: the mapped, managed-looking windows below the root.
    std::vector<xcb_window_t> ids;
    xcb_connection_t* c = connection.get();
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    if (!tree)
        return ids;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
        xcb_get_window_attributes_reply_t* attributes =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr);
        // The tree lists children from bottom to top, so this order matches the stacking list.
        // Override-redirect windows, such as menus and tooltips, bypass window managers and are
        // left out.
        if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE && !attributes->override_redirect
            && attributes->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT)
            ids.push_back(children[i]);
        std::free(attributes);
    }
    std::free(tree);
    return ids;
}

std::vector<EwmhWindowList::Window> EwmhWindowList::windows(XcbConnection& connection)
{
    const xcb_atom_t utf8 = connection.atom("UTF8_STRING");
    const xcb_atom_t typeAtom = connection.atom("_NET_WM_WINDOW_TYPE");
    const xcb_atom_t desktop = connection.atom("_NET_WM_WINDOW_TYPE_DESKTOP");
    const xcb_atom_t dock = connection.atom("_NET_WM_WINDOW_TYPE_DOCK");
    std::vector<Window> result;
    for (const xcb_window_t id : clientIds(connection)) {
        Window window;
        window.id = id;
        window.title = QString::fromUtf8(property(connection, id, connection.atom("_NET_WM_NAME"), utf8, 4096));
        if (window.title.isEmpty())
            window.title = QString::fromLocal8Bit(property(connection, id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 4096));
        const QList<uint32_t> pid = cardinals(property(connection, id, connection.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 1));
        window.pid = pid.isEmpty() ? 0 : qint64(pid.first());
        // The value is two zero-terminated strings, instance then class: "term\0Terminal\0" splits
        // into "term", "Terminal" and an empty tail, and index 1 is the class. A missing property
        // splits into a single empty part.
        const QList<QByteArray> wmClass = property(connection, id, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 1024).split('\0');
        window.windowClass = wmClass.size() > 1 ? QString::fromLocal8Bit(wmClass.at(1)) : QString();
        // A window may name several types in order of preference; a desktop or dock anywhere among
        // them marks it.
        for (uint32_t type : cardinals(property(connection, id, typeAtom, XCB_ATOM_ATOM, 32))) {
            if (type == desktop || type == dock)
                window.systemChrome = true;
        }
        const std::optional<CompositeWindowStack::Placement> place = CompositeWindowStack::placement(connection, id);
        if (!place)
            continue; // gone meanwhile
        window.rect = place->rect;
        window.viewable = place->viewable;
        // Left, right, top, bottom.
        const QList<uint32_t> extents =
            cardinals(property(connection, id, connection.atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 4));
        // QMargins takes left, top, right, bottom, so the middle two change places: extents 4, 5,
        // 24, 6 become margins 4, 24, 5, 6. Any other number of values leaves the margins at zero.
        if (extents.size() == 4)
            window.frameExtents = QMargins(int(extents.at(0)), int(extents.at(2)), int(extents.at(1)), int(extents.at(3)));
        result.push_back(window);
    }
    return result;
}

QImage EwmhWindowList::icon(XcbConnection& connection, xcb_window_t window)
{
    const QList<uint32_t> data = cardinals(property(connection, window, connection.atom("_NET_WM_ICON"), XCB_ATOM_CARDINAL));
    // Pictures one after another: width, height, then width x height ARGB pixels.
    qsizetype bestOffset = -1;
    qint64 bestArea = 0;
    for (qsizetype i = 0; i + 2 <= data.size();) {
        const qint64 width = data.at(i);
        const qint64 height = data.at(i + 1);
        const qint64 area = width * height;
        // The start of the next picture is known only from the size of this one, so a bad header
        // or a cut-off picture ends the walk; those found before it still count. A 16 x 16 picture
        // at index 0 fills 258 items, and the next header is at 258.
        if (width <= 0 || height <= 0 || width > 4096 || height > 4096 || i + 2 + area > data.size())
            break;
        // The strict comparison keeps the first of several pictures of equal area.
        if (area > bestArea) {
            bestArea = area;
            bestOffset = i;
        }
        i += 2 + area;
    }
    if (bestOffset < 0)
        return {};
    const int width = int(data.at(bestOffset));
    const int height = int(data.at(bestOffset + 1));
    QImage image(width, height, QImage::Format_ARGB32);
    // Each item already has the layout of an ARGB32 pixel in host order, so rows are copied
    // unconverted. Going by scanLine() leaves the row stride to QImage.
    for (int y = 0; y < height; ++y)
        std::memcpy(image.scanLine(y), data.constData() + bestOffset + 2 + qsizetype(y) * width, std::size_t(width) * 4);
    return image;
}
