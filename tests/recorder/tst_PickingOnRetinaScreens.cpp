// The recorder's documents on other screen layouts: the Qt Quick tests of qml-retina run on
// private X servers with a 2880 x 1800 screen at scale 2 first, or second at (1440, 0), and with
// one 1440 x 900 screen whose work area leaves 25 pixels to a panel.
#include "PrivateXServer.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

namespace {
void runOn(const QList<QPair<QString, QRect>>& monitors, const QSize& size, const QString& factors,
           const QString& layout, const QRect& workArea = QRect())
{
    PrivateXServer server(size);
    ASSERT_TRUE(server.start());
    bool first = true;
    for (const auto& monitor : monitors) {
        ASSERT_TRUE(server.addMonitor(monitor.first, monitor.second,
                                      first ? QStringLiteral("screen") : QStringLiteral("none")));
        first = false;
    }
    // What a window manager's panel announces.
    if (workArea.isValid())
        ASSERT_EQ(server.run(QStringLiteral("xprop"),
                             {QStringLiteral("-root"), QStringLiteral("-f"), QStringLiteral("_NET_WORKAREA"),
                              QStringLiteral("32c"), QStringLiteral("-set"), QStringLiteral("_NET_WORKAREA"),
                              QStringLiteral("%1, %2, %3, %4").arg(workArea.x()).arg(workArea.y())
                                  .arg(workArea.width()).arg(workArea.height())}),
                  0);
    QByteArray output;
    const int code = server.run(TestEnvironment::helperPath(QStringLiteral("tst_RecorderRetinaQml")), {}, &output,
                                {QStringLiteral("QT_SCREEN_SCALE_FACTORS=") + factors,
                                 QStringLiteral("KORVANTA_RETINA_LAYOUT=") + layout});
    EXPECT_EQ(code, 0) << output.toStdString();
    EXPECT_TRUE(output.contains("Totals: ")) << output.toStdString();
    // Each layout's own case runs, the others skip.
    EXPECT_TRUE(output.contains(" 2 skipped")) << output.toStdString();
}
}

TEST(PickingOnRetinaScreens, FirstScreenAtScaleTwo)
{
    runOn({{QStringLiteral("R-1"), QRect(0, 0, 2880, 1800)}, {QStringLiteral("R-2"), QRect(2880, 0, 1920, 1080)}},
          QSize(4800, 1800), QStringLiteral("2;1"), QStringLiteral("first-retina"));
}

TEST(PickingOnRetinaScreens, SecondScreenAtScaleTwo)
{
    runOn({{QStringLiteral("R-1"), QRect(0, 0, 1440, 900)}, {QStringLiteral("R-2"), QRect(1440, 0, 2880, 1800)}},
          QSize(4320, 1800), QStringLiteral("1;2"), QStringLiteral("second-retina"));
}

TEST(PickingOnRetinaScreens, CameraPreviewOnASmallScreenWithAPanel)
{
    runOn({{QStringLiteral("S-1"), QRect(0, 0, 1440, 900)}}, QSize(1440, 900), QStringLiteral("1"),
          QStringLiteral("small-screen"), QRect(0, 0, 1440, 875));
}
