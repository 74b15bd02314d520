#include "capture/linux/RootDamage.h"

#include "capture/linux/XcbConnection.h"

#include <cstdlib>

namespace {
constexpr int kMostRectangles = 32;

bool hasExtension(xcb_connection_t* c, xcb_extension_t* extension)
{
    const xcb_query_extension_reply_t* reply = xcb_get_extension_data(c, extension);
    return reply && reply->present;
}
}

std::unique_ptr<RootDamage> RootDamage::create(std::shared_ptr<XcbConnection> connection)
{
    xcb_connection_t* c = connection->get();
    if (!hasExtension(c, &xcb_damage_id) || !hasExtension(c, &xcb_xfixes_id))
        return nullptr;
    // Both extensions answer only once their version has been agreed on.
    xcb_xfixes_query_version_reply_t* fixes =
        xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 2, 0), nullptr);
    xcb_damage_query_version_reply_t* damage =
        xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), nullptr);
    const bool usable = fixes && damage && fixes->major_version >= 2;
    std::free(fixes);
    std::free(damage);
    if (!usable)
        return nullptr;
    const xcb_damage_damage_t id = xcb_generate_id(c);
    // One event when the area stops being empty, none for each drawing: nobody waits on them.
    if (!connection->check(xcb_damage_create_checked(c, id, connection->root(), XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY)))
        return nullptr;
    const xcb_xfixes_region_t region = xcb_generate_id(c);
    xcb_xfixes_create_region(c, region, 0, nullptr);
    return std::unique_ptr<RootDamage>(new RootDamage(std::move(connection), id, region));
}

RootDamage::RootDamage(std::shared_ptr<XcbConnection> connection, xcb_damage_damage_t damage,
                       xcb_xfixes_region_t region)
    : m_connection(std::move(connection))
    , m_damage(damage)
    , m_region(region)
{
}

RootDamage::~RootDamage()
{
    xcb_connection_t* c = m_connection->get();
    xcb_xfixes_destroy_region(c, m_region);
    xcb_damage_destroy(c, m_damage);
    xcb_flush(c);
}

std::optional<QRegion> RootDamage::take()
{
    xcb_connection_t* c = m_connection->get();
    // Moves the damage into our region and empties it, in one step on the server.
    xcb_damage_subtract(c, m_damage, XCB_NONE, m_region);
    xcb_xfixes_fetch_region_reply_t* reply =
        xcb_xfixes_fetch_region_reply(c, xcb_xfixes_fetch_region(c, m_region), nullptr);
    if (!reply)
        return std::nullopt;
    const xcb_rectangle_t* rects = xcb_xfixes_fetch_region_rectangles(reply);
    const int count = xcb_xfixes_fetch_region_rectangles_length(reply);
    QRegion area;
    QRect bounds;
    for (int i = 0; i < count; ++i) {
        const QRect rect(rects[i].x, rects[i].y, rects[i].width, rects[i].height);
        bounds |= rect;
        if (count <= kMostRectangles)
            area += rect;
    }
    std::free(reply);
    // Many small pieces cost more to copy one by one than the box around them does at once.
    return count <= kMostRectangles ? area : QRegion(bounds);
}
