// A plain X window of one colour, for tests that look for it on screen or in window lists.
// usage: korvanta_testwindow [--color RRGGBB] [--geometry WxH+X+Y] [--title T] [--class C]
//                            [--override-redirect] [--cursor NAME] [--icon]
//                            [--type desktop|dock|...]
// --cursor gives the window a cursor named NAME (as cursor themes name theirs), drawn with a
// glyph of the X cursor font.
// Prints "ready <window id>" once the window is mapped, then lives until killed.
#include <xcb/xcb.h>
#include <xcb/xcb_icccm.h>
#include <xcb/xfixes.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {
// Asks the server for the atom of that name and waits for the answer, so each call costs a round
// trip. The 0 (only_if_exists) makes the server create a name it does not know yet; XCB_ATOM_NONE
// therefore means that the request failed, not that the name was new.
xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
    xcb_atom_t result = reply ? reply->atom : XCB_ATOM_NONE;
    std::free(reply);
    return result;
}

// A cursor-font glyph that looks like the named cursor, carrying that name.
xcb_cursor_t namedCursor(xcb_connection_t* c, const std::string& name)
{
    unsigned glyph = 68; // left_ptr
    if (name == "xterm" || name == "text" || name == "ibeam")
        glyph = 152;
    else if (name == "hand2" || name == "pointer" || name == "hand1")
        glyph = 60;
    else if (name == "crosshair" || name == "cross")
        glyph = 34;
    // The cursor is built from the server's own "cursor" font, and the 6 passed below is the
    // length of that name.
    const xcb_font_t font = xcb_generate_id(c);
    xcb_open_font(c, font, 6, "cursor");
    const xcb_cursor_t cursor = xcb_generate_id(c);
    // In the cursor font the mask of a shape is the glyph right after it, hence glyph + 1: the
    // arrow at 68 takes 69 as its mask. The colours are a black foreground on a white background.
    xcb_create_glyph_cursor(c, cursor, font, font, uint16_t(glyph), uint16_t(glyph + 1), 0, 0, 0,
                            0xffff, 0xffff, 0xffff);
    // The server keeps what the cursor needs, so the font can be closed at once.
    xcb_close_font(c, font);
    // A client has to state its XFixes version before it uses other requests of the extension. The
    // answer is not looked at, but it must be fetched and freed.
    std::free(xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 4, 0), nullptr));
    xcb_xfixes_set_cursor_name(c, cursor, uint16_t(name.size()), name.c_str());
    return cursor;
}
}

int main(int argc, char** argv)
{
    unsigned color = 0xff0000;
    // --geometry fills these from left to right, so a shorter text such as 300x200 changes the
    // size and keeps the position 100,100.
    int width = 200, height = 150, x = 100, y = 100;
    std::string title = "korvanta-test-window";
    std::string windowClass = "korvanta-test";
    bool overrideRedirect = false;
    std::string cursorName;
    bool icon = false;
    std::string type;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option that needs a value but stands last matches no branch below and is skipped, as
        // unknown arguments are.
        const bool hasValue = i + 1 < argc;
        if (arg == "--color" && hasValue)
            color = unsigned(std::strtoul(argv[++i], nullptr, 16));
        else if (arg == "--geometry" && hasValue)
            std::sscanf(argv[++i], "%dx%d+%d+%d", &width, &height, &x, &y);
        else if (arg == "--title" && hasValue)
            title = argv[++i];
        else if (arg == "--class" && hasValue)
            windowClass = argv[++i];
        else if (arg == "--override-redirect")
            overrideRedirect = true;
        else if (arg == "--cursor" && hasValue)
            cursorName = argv[++i];
        else if (arg == "--icon")
            icon = true;
        else if (arg == "--type" && hasValue)
            type = argv[++i];
    }

    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    // xcb_connect returns an object even when it fails, so the error has to be asked for; a null
    // check would not find it.
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "cannot open display\n");
        return 1;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    const uint32_t mask = XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK;
    // The values must stand in the order of their mask bits, lowest first: back pixel, override
    // redirect, event mask. The colour goes in as a raw pixel value, which reads as RRGGBB on the
    // usual 24-bit true-colour visuals.
    const uint32_t values[] = {color, overrideRedirect ? 1u : 0u,
                               XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY
                                   // clicks end here, as in any application's window
                                   | XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, int16_t(x), int16_t(y),
                      uint16_t(width), uint16_t(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, mask, values);

    if (!cursorName.empty()) {
        const uint32_t cursor = namedCursor(c, cursorName);
        xcb_change_window_attributes(c, window, XCB_CW_CURSOR, &cursor);
    }

    // The title is set twice: as the older WM_NAME and as the UTF-8 _NET_WM_NAME, so that readers
    // of either property find it.
    xcb_icccm_set_wm_name(c, window, XCB_ATOM_STRING, 8, title.size(), title.c_str());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom(c, "_NET_WM_NAME"),
                        atom(c, "UTF8_STRING"), 8, title.size(), title.c_str());
    // WM_CLASS holds two strings, instance and class, each ended by a null byte that counts in the
    // length: the default name of 13 characters gives 28 bytes.
    const std::string classValue = windowClass + '\0' + windowClass + '\0';
    xcb_icccm_set_wm_class(c, window, classValue.size(), classValue.c_str());
    const uint32_t pid = uint32_t(getpid());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom(c, "_NET_WM_PID"),
                        XCB_ATOM_CARDINAL, 32, 1, &pid);
    if (icon) {
        // Two pictures, 16 and 32 pixels square, of the window's colour, opaque.
        std::basic_string<uint32_t> values;
        // Each picture is its width, its height, then its pixels row by row: 2 + 256 values for 16
        // and 2 + 1024 for 32, so 1284 in all.
        for (uint32_t side : {16u, 32u}) {
            values.push_back(side);
            values.push_back(side);
            values.append(side * side, 0xff000000u | color);
        }
        // With format 32 the length counts 32-bit items, not bytes.
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom(c, "_NET_WM_ICON"), XCB_ATOM_CARDINAL, 32,
                            uint32_t(values.size()), values.data());
    }
    if (!type.empty()) {
        // The type is completed to the full atom name, so "dock" becomes _NET_WM_WINDOW_TYPE_DOCK.
        // The cast in the loop keeps toupper defined for characters with a negative value.
        std::string name = "_NET_WM_WINDOW_TYPE_";
        for (char ch : type)
            name += char(std::toupper(static_cast<unsigned char>(ch)));
        const xcb_atom_t typeAtom = atom(c, name.c_str());
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom(c, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1,
                            &typeAtom);
    }
    // The 1 marks position and size as the user's own choice, which window managers are more ready
    // to honour than a program's.
    xcb_size_hints_t hints = {};
    xcb_icccm_size_hints_set_position(&hints, 1, x, y);
    xcb_icccm_size_hints_set_size(&hints, 1, width, height);
    xcb_icccm_set_wm_normal_hints(c, window, &hints);

    // Mapping comes after all properties, so a window manager finds them complete when it first
    // sees the window. The flush sends what xcb still holds in its buffer.
    xcb_map_window(c, window);
    xcb_flush(c);

    bool announced = false;
    // The loop ends when the connection breaks, since xcb_wait_for_event then returns null. Events
    // are allocated for the caller, who frees them.
    while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
        // The top bit marks events sent by another client and is not part of the type.
        const uint8_t type = event->response_type & 0x7f;
        // Whichever of the two events comes first counts; the flag keeps later exposures from
        // printing the line again.
        if (!announced && (type == XCB_EXPOSE || type == XCB_MAP_NOTIFY)) {
            announced = true;
            std::printf("ready %u\n", window);
            std::fflush(stdout);
        }
        std::free(event);
    }
    xcb_disconnect(c);
    return 0;
}
