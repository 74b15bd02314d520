// A system tray of the freedesktop XEmbed protocol, for X servers that have none (Xwayland on
// the tests' Wayland desktop): an override-redirect strip that takes the tray selection of
// screen 0 and holds each icon that asks to dock, side by side, 24 x 24.
// usage: korvanta_trayhost [--geometry WxH+X+Y]
// Prints "ready <window id>" once it owns the selection, then lives until killed.
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
constexpr int kIconSide = 24;
constexpr uint32_t kRequestDock = 0;
constexpr uint32_t kEmbeddedNotify = 0;

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
    xcb_atom_t result = reply ? reply->atom : XCB_ATOM_NONE;
    std::free(reply);
    return result;
}

void sendClientMessage(xcb_connection_t* c, xcb_window_t to, xcb_atom_t type, const uint32_t (&data)[5], uint32_t mask)
{
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = to;
    event.type = type;
    std::memcpy(event.data.data32, data, sizeof(data));
    xcb_send_event(c, 0, to, mask, reinterpret_cast<const char*>(&event));
}
}

int main(int argc, char** argv)
{
    int width = 240, height = 32, x = 0, y = 0;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--geometry") == 0 && std::sscanf(argv[++i], "%dx%d+%d+%d", &width, &height, &x, &y) != 4)
            return 2;
    }
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return 1;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t tray = xcb_generate_id(c);
    const uint32_t values[] = {0x303030, 1, XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, tray, screen->root, int16_t(x), int16_t(y), uint16_t(width),
                      uint16_t(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    xcb_map_window(c, tray);

    const xcb_atom_t selection = atom(c, "_NET_SYSTEM_TRAY_S0");
    const xcb_atom_t opcode = atom(c, "_NET_SYSTEM_TRAY_OPCODE");
    const xcb_atom_t manager = atom(c, "MANAGER");
    const xcb_atom_t xembed = atom(c, "_XEMBED");
    xcb_set_selection_owner(c, tray, selection, XCB_CURRENT_TIME);
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
    const bool owned = owner && owner->owner == tray;
    std::free(owner);
    if (!owned)
        return 1;
    // Clients that started before the tray hear of it from the root window.
    sendClientMessage(c, screen->root, manager, {XCB_CURRENT_TIME, selection, tray, 0, 0},
                      XCB_EVENT_MASK_STRUCTURE_NOTIFY);
    xcb_flush(c);
    std::printf("ready %u\n", tray);
    std::fflush(stdout);

    int docked = 0;
    while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
        if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
            const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
            if (message->type == opcode && message->data.data32[1] == kRequestDock) {
                const xcb_window_t icon = message->data.data32[2];
                xcb_reparent_window(c, icon, tray, int16_t(4 + docked * (kIconSide + 4)), int16_t((height - kIconSide) / 2));
                const uint32_t size[] = {kIconSide, kIconSide};
                xcb_configure_window(c, icon, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
                xcb_map_window(c, icon);
                sendClientMessage(c, icon, xembed, {XCB_CURRENT_TIME, kEmbeddedNotify, 0, tray, 0}, 0);
                xcb_flush(c);
                ++docked;
            }
        }
        std::free(event);
    }
    return 0;
}
