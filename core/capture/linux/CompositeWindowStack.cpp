/*
 * Redirects the root's children into off-screen pixmaps and serves two things from them: a cached
 * list of the viewable top-level windows and the picture of a single window. An object exists only
 * once create() has found a usable Composite version and the redirection was accepted; the
 * destructor takes the redirection back. For a picture, windowImage() climbs from the window to
 * its frame with topLevelOf(), places both with placement(), and cuts the window's part out of the
 * frame's pixmap. The list is tied to the connection's count of root changes, so repeated calls
 * cost no request while nothing changes.
 */
#include "capture/linux/CompositeWindowStack.h"

#include "capture/linux/XcbConnection.h"

#include <xcb/composite.h>

#include <cstdlib>

std::unique_ptr<CompositeWindowStack> CompositeWindowStack::create(std::shared_ptr<XcbConnection> connection,
                                                                   QString* errorText)
{
    xcb_connection_t* c = connection->get();
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_composite_id);
    xcb_composite_query_version_reply_t* version = extension && extension->present
        ? xcb_composite_query_version_reply(c, xcb_composite_query_version(c, 0, 4), nullptr)
        : nullptr;
    // Version 0.2 brought the request that names a window's pixmap, which windowImage() depends
    // on: 0.1 is turned down, while 0.2, 0.4 and 1.0 pass. The result is kept in a bool because
    // the reply is freed next.
    const bool usable = version && (version->major_version > 0 || version->minor_version >= 2);
    std::free(version);
    if (!usable) {
        if (errorText)
            *errorText = QStringLiteral("the X server has no Composite extension");
        return nullptr;
    }
    // Automatic redirection: the server still paints the screen itself; several clients may
    // ask for it at once, beside a compositing manager's manual redirection.
    if (!connection->check(xcb_composite_redirect_subwindows_checked(c, connection->root(),
                                                                     XCB_COMPOSITE_REDIRECT_AUTOMATIC))) {
        if (errorText)
            *errorText = QStringLiteral("the X server refused to redirect the windows");
        return nullptr;
    }
    return std::unique_ptr<CompositeWindowStack>(new CompositeWindowStack(std::move(connection)));
}

CompositeWindowStack::CompositeWindowStack(std::shared_ptr<XcbConnection> connection)
    : m_connection(std::move(connection))
{
}

CompositeWindowStack::~CompositeWindowStack()
{
    xcb_connection_t* c = m_connection->get();
    // The mode has to match the one create() asked for. Nothing waits for an answer here, so
    // without the flush the request could stay in xcb's output buffer.
    xcb_composite_unredirect_subwindows(c, m_connection->root(), XCB_COMPOSITE_REDIRECT_AUTOMATIC);
    xcb_flush(c);
}

std::optional<CompositeWindowStack::Placement> CompositeWindowStack::placement(XcbConnection& connection, xcb_window_t window)
{
    xcb_connection_t* c = connection.get();
    // All three requests go out before the first reply is awaited, so the answers cost one round
    // trip instead of three.
    const auto attributesCookie = xcb_get_window_attributes(c, window);
    const auto geometryCookie = xcb_get_geometry(c, window);
    // Geometry gives a position relative to the parent only. Translating the window's own (0, 0)
    // to the root gives the corner inside its border, however deeply it is nested.
    const auto originCookie = xcb_translate_coordinates(c, window, connection.root(), 0, 0);
    xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(c, attributesCookie, nullptr);
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, geometryCookie, nullptr);
    xcb_translate_coordinates_reply_t* origin = xcb_translate_coordinates_reply(c, originCookie, nullptr);
    std::optional<Placement> result;
    // A window destroyed between the requests leaves one or more replies null and so gives no
    // placement. Input-only windows are refused too, since they have no pixels.
    if (attributes && geometry && origin && attributes->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT) {
        result = Placement{QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height),
                           attributes->map_state == XCB_MAP_STATE_VIEWABLE};
    }
    std::free(attributes);
    std::free(geometry);
    std::free(origin);
    return result;
}

const std::vector<CompositeWindowStack::TopLevel>& CompositeWindowStack::mappedTopLevels()
{
    // No count is stored before the first reading. Watching has to start before the count is
    // taken, or a change right after the tree was read would go unnoticed.
    if (!m_stackChanges)
        m_connection->watchRootChildren();
    // Counted before the tree is read: a change in between is read now and once more next time.
    const quint64 changes = m_connection->rootChildrenChanges();
    // An empty optional differs from every number, so the first call always reads. If the stack is
    // read at count 5 and a window opens meanwhile, the next call compares 5 with 6 and reads
    // again.
    if (m_stackChanges != changes) {
        m_stack = readMappedTopLevels();
        m_stackChanges = changes;
        ++m_readings;
    }
    return m_stack;
}

std::vector<CompositeWindowStack::TopLevel> CompositeWindowStack::readMappedTopLevels()
{
    xcb_connection_t* c = m_connection->get();
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, m_connection->root()), nullptr);
    if (!tree)
        return {};
    // This points into the tree reply, which therefore must not be freed until the last loop is
    // done.
    const xcb_window_t* children = xcb_query_tree_children(tree);
    const int count = xcb_query_tree_children_length(tree);

    // Ask for every window at once and then collect the answers: two round trips in all.
    std::vector<xcb_get_window_attributes_cookie_t> attributeCookies(static_cast<std::size_t>(count));
    std::vector<xcb_get_geometry_cookie_t> geometryCookies(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        attributeCookies[std::size_t(i)] = xcb_get_window_attributes(c, children[i]);
        geometryCookies[std::size_t(i)] = xcb_get_geometry(c, children[i]);
    }
    std::vector<TopLevel> windows;
    for (int i = 0; i < count; ++i) {
        xcb_get_window_attributes_reply_t* attributes =
            xcb_get_window_attributes_reply(c, attributeCookies[std::size_t(i)], nullptr);
        xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, geometryCookies[std::size_t(i)], nullptr);
        // A window that vanished since the tree was read has null replies and is left out; the
        // others keep their stacking order.
        if (attributes && geometry && attributes->map_state == XCB_MAP_STATE_VIEWABLE
            && attributes->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT) {
            // The geometry's x and y are the outer corner of the border, relative to the root
            // here. With x 100 and a border of 2 the rectangle starts at 102; the width already
            // excludes the border.
            const int border = geometry->border_width;
            windows.push_back({children[i],
                               QRect(geometry->x + border, geometry->y + border, geometry->width, geometry->height),
                               attributes->visual});
        }
        std::free(attributes);
        std::free(geometry);
    }
    std::free(tree);
    return windows;
}

xcb_window_t CompositeWindowStack::topLevelOf(xcb_window_t window)
{
    xcb_connection_t* c = m_connection->get();
    const xcb_window_t root = m_connection->root();
    // Window managers nest a client one or two levels deep; the bound only guards the loop.
    for (int depth = 0; depth < 32 && window != XCB_WINDOW_NONE && window != root; ++depth) {
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
        if (!tree)
            return 0;
        const xcb_window_t parent = tree->parent;
        std::free(tree);
        if (parent == root)
            return window;
        window = parent;
    }
    return 0;
}

QImage CompositeWindowStack::windowImage(xcb_window_t window)
{
    const std::optional<Placement> client = placement(*m_connection, window);
    const xcb_window_t topLevel = topLevelOf(window);
    const std::optional<Placement> frame = topLevel ? placement(*m_connection, topLevel) : std::nullopt;
    // The server refuses to read a rectangle that reaches outside the pixmap, so the client has to
    // lie wholly within its frame. A viewable client also means a viewable frame, which naming the
    // pixmap requires.
    if (!client || !frame || !client->viewable || client->rect.isEmpty() || !frame->rect.contains(client->rect))
        return {};
    xcb_connection_t* c = m_connection->get();
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    if (!m_connection->check(xcb_composite_name_window_pixmap_checked(c, topLevel, pixmap)))
        return {};
    // A client at (110, 140) in a frame at (105, 110) is read from (5, 30); a window without a
    // frame is its own top level and is read from (0, 0).
    const QPoint offset = client->rect.topLeft() - frame->rect.topLeft();
    xcb_get_image_reply_t* reply = xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, int16_t(offset.x()), int16_t(offset.y()),
                         uint16_t(client->rect.width()), uint16_t(client->rect.height()), ~0u),
        nullptr);
    // Naming made a reference to the pixmap that would hold its memory on the server, so it is
    // given up whether or not the image arrived.
    xcb_free_pixmap(c, pixmap);
    if (!reply)
        return {};
    QImage image;
    const int width = client->rect.width();
    const int height = client->rect.height();
    const int length = xcb_get_image_data_length(reply);
    // 24- and 32-bit windows come as 32-bit pixels; anything else is not worth a picture.
    if ((reply->depth == 24 || reply->depth == 32) && length >= width * height * 4) {
        // The view only borrows the reply's memory, so the deep copy has to be made before the
        // reply is freed. At depth 24 the fourth byte carries no alpha, hence the format that
        // ignores it.
        const QImage view(xcb_get_image_data(reply), width, height, width * 4,
                          reply->depth == 32 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
        image = view.copy();
    }
    std::free(reply);
    return image;
}
