#pragma once

#include <QRegion>

#include <xcb/damage.h>
#include <xcb/xfixes.h>

#include <memory>
#include <optional>

class XcbConnection;

// What has been drawn on the screen since the last look, from a DAMAGE object on the root
// window (drawing into any window on screen reaches it), so a capture can copy only that.
class RootDamage
{
public:
    // Null where the server has no DAMAGE or XFIXES extension: everything counts as changed.
    static std::unique_ptr<RootDamage> create(std::shared_ptr<XcbConnection> connection);
    ~RootDamage();

    RootDamage(const RootDamage&) = delete;
    RootDamage& operator=(const RootDamage&) = delete;

    // The area drawn since the previous call (since creation, the first time), in root
    // coordinates, and starts collecting anew; nullopt when the server did not answer. Any
    // request sent after this one sees the screen with at least that area drawn.
    std::optional<QRegion> take();

private:
    RootDamage(std::shared_ptr<XcbConnection> connection, xcb_damage_damage_t damage, xcb_xfixes_region_t region);

    std::shared_ptr<XcbConnection> m_connection;
    xcb_damage_damage_t m_damage;
    xcb_xfixes_region_t m_region;
};
