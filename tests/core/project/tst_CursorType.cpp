/*
 * Checks the cursor codes at three levels: the name table, the cache that spares repeated queries,
 * and detection against a running X server. The first two tests work on plain values and pass
 * their own times. The last shows real windows, warps the pointer from one to the next and expects
 * the code of the window it has just reached. It therefore also shows that no reused answer is
 * carried from one window to another.
 */
#include "project/AccessibilityCursorCache.h"
#include "project/CursorTypeDetection.h"
#include "TestWindow.h"
#include "project/linux/X11CursorNames.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

using namespace MouseTrack;

TEST(CursorNames, UsualXAndCssNamesGiveTheirCodes)
{
    // The match is case-sensitive: "xterm" gives 2 but "XTerm" gives 0. Since "left_ptr" gives 0
    // too, that code cannot tell the plain arrow from a name without a code of its own.
    const std::pair<const char*, int> cases[] = {
        {"xterm", 2},       {"text", 2},          {"hand2", 1},        {"pointer", 1},
        {"openhand", 14},   {"grab", 14},         {"closedhand", 15},  {"grabbing", 15},
        {"crosshair", 4},   {"not-allowed", 10},  {"forbidden", 10},   {"ew-resize", 6},
        {"sb_h_double_arrow", 6}, {"ns-resize", 5}, {"row-resize", 5}, {"left_ptr", 0},
        {"watch", 0},       {"nwse-resize", 0},   {"", 0},             {"XTerm", 0},
    };
    for (const auto& [name, code] : cases)
        EXPECT_EQ(X11CursorNames::cursorType(name), code) << name;
}

TEST(CursorCache, ReusedForShortTimesAndSmallMoves)
{
    const qint64 ms = 1'000'000;
    AccessibilityCursorCache cache;
    EXPECT_FALSE(cache.isFreshFor(QPointF(0, 0), 0));
    cache.store(2, true, QPointF(100, 100), 1000 * ms);

    struct Case { qint64 ageNs; std::optional<QPointF> pointer; bool fresh; };
    // Both limits must hold. The move (4, 4) is sqrt(32) = 5.66 long and passes, 8 does not, and
    // an age of exactly 100 ms is already too old. Without a pointer place the age alone decides.
    const Case cases[] = {
        {50 * ms, QPointF(105, 100), true},
        {50 * ms, QPointF(104, 104), true},   // 5.66 away
        {50 * ms, QPointF(108, 100), false},  // 8 away
        {50 * ms, QPointF(100, 92), false},
        {100 * ms - 1, QPointF(100, 100), true},
        {100 * ms, QPointF(100, 100), false},
        {50 * ms, std::nullopt, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cache.isFreshFor(c.pointer, 1000 * ms + c.ageNs), c.fresh) << c.ageNs;

    cache.store(0, false, std::nullopt, 2000 * ms);
    EXPECT_TRUE(cache.isFreshFor(QPointF(5000, 5000), 2050 * ms)) << "a query without a place is not moved from";
}

TEST(CursorType, NamedCursorsOfWindowsUnderThePointer)
{
    struct Case { const char* cursor; int x; int released; int pressed; };
    const Case cases[] = {
        {"xterm", 100, 2, 2},
        {"hand2", 400, 1, 1},
        {"openhand", 700, 14, 15},
        {"", 1000, 0, 0},
    };
    std::vector<std::unique_ptr<TestWindow>> windows;
    for (const Case& c : cases) {
        TestWindow::Options options;
        // Each window is 200 wide and starts 300 after the one before, so they never overlap. The
        // warp to c.x + 100 and y 275 hits the middle: 200 + 150 / 2 = 275.
        options.geometry = QRect(c.x, 200, 200, 150);
        // A window manager leaves override-redirect windows where they are, so the coordinates
        // hold.
        options.overrideRedirect = true;
        options.cursorName = QString::fromLatin1(c.cursor);
        windows.push_back(std::make_unique<TestWindow>(options));
        ASSERT_TRUE(windows.back()->show());
    }
    EXPECT_TRUE(hasAccessibilityPermission());
    EXPECT_TRUE(requestAccessibilityPermissionIfNeeded());

    // The pointer is moved over a connection of the test's own and asked about as soon as the
    // server has done it, so no answer from before the move may stand in for the new one.
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(connection));
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const auto moveTo = [&](int x) {
        xcb_warp_pointer(connection, XCB_NONE, root, 0, 0, 0, 0, qint16(x), 275);
        // A warp has no reply and may still wait in the output buffer. Asking for the focus sends
        // it, and as the server handles a connection's requests in order, the reply proves that
        // the pointer has moved.
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    };
    for (int round = 0; round < 3; ++round) {
        for (const Case& c : cases) {
            moveTo(c.x + 100);
            EXPECT_EQ(detectCursorType(false), c.released) << c.cursor;
            EXPECT_EQ(detectCursorType(true), c.pressed) << c.cursor;
        }
    }
    xcb_disconnect(connection);
}
