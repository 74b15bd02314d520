/*
 * Asks the X server for its active monitors and returns their names and rectangles in root
 * coordinates. find() builds on list() and sends its requests anew on each call, so it sees the
 * current layout.
 */
#include "capture/linux/RandrMonitors.h"

#include "capture/linux/XcbConnection.h"

#include <xcb/randr.h>

#include <cstdlib>

namespace {
// The name in the reply is not null-terminated, so its length must be passed along. XCB replies
// belong to the caller, hence the free().
QString atomName(xcb_connection_t* c, xcb_atom_t atom)
{
    xcb_get_atom_name_reply_t* reply = xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atom), nullptr);
    if (!reply)
        return {};
    const QString name = QString::fromUtf8(xcb_get_atom_name_name(reply), xcb_get_atom_name_name_length(reply));
    std::free(reply);
    return name;
}
}

QList<RandrMonitors::Monitor> RandrMonitors::list(XcbConnection& connection)
{
    xcb_connection_t* c = connection.get();
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_randr_id);
    if (!extension || !extension->present)
        return {};
    xcb_randr_query_version_reply_t* version =
        xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 5), nullptr);
    // GetMonitors came with RandR 1.5: a server answering 1.4 gives an empty list, one answering
    // 1.6 goes on.
    const bool hasMonitors = version && (version->major_version > 1 || version->minor_version >= 5);
    std::free(version);
    if (!hasMonitors)
        return {};

    QList<Monitor> monitors;
    xcb_randr_get_monitors_reply_t* reply =
        xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, connection.root(), 1), nullptr);
    if (!reply)
        return {};
    // The iterator walks memory inside the reply, which may therefore be freed only after the
    // loop.
    for (auto it = xcb_randr_get_monitors_monitors_iterator(reply); it.rem; xcb_randr_monitor_info_next(&it)) {
        const xcb_randr_monitor_info_t* info = it.data;
        monitors.append({atomName(c, info->name), QRect(info->x, info->y, info->width, info->height)});
    }
    std::free(reply);
    return monitors;
}

std::optional<QRect> RandrMonitors::find(XcbConnection& connection, const QString& name)
{
    const QList<Monitor> monitors = list(connection);
    // An empty list selects the whole root; a list that lacks the name gives nullopt instead.
    if (monitors.isEmpty()) {
        const xcb_screen_t* screen = connection.screen();
        return QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels);
    }
    for (const Monitor& monitor : monitors) {
        if (monitor.name == name)
            return monitor.rect;
    }
    return std::nullopt;
}
