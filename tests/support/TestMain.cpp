// GoogleTest main with a Qt application on the test X server, so tests can use signals,
// timers, screens and windows.
#include "WaylandSession.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Tests added with WAYLAND_SESSION run on Xwayland in the Wayland desktop's session.
    if (qEnvironmentVariableIsSet("KORVANTA_TEST_IN_WAYLAND_SESSION")) {
        const WaylandSession session;
        if (session.available())
            session.enter();
    }
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
