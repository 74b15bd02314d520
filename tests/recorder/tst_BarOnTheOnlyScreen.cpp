// The recording bar where the recording holds our windows and the only screen is recorded
// whole: the cases of the start panel's ScreenSharing tests that need one screen, run on a
// private X server with one 1920 x 1080 monitor.
#include "PrivateXServer.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

TEST(BarOnTheOnlyScreen, IsToldOnceAndMayBeHidden)
{
    PrivateXServer server(QSize(1920, 1080));
    ASSERT_TRUE(server.start());
    ASSERT_TRUE(server.addMonitor(QStringLiteral("ONE-1"), QRect(0, 0, 1920, 1080), QStringLiteral("screen")));
    QByteArray output;
    const QString cases = qEnvironmentVariable("KORVANTA_SOURCE_DIR") + QStringLiteral("/tests/recorder/startpanel/tst_ScreenSharing.qml");
    const int code = server.run(TestEnvironment::helperPath(QStringLiteral("tst_RecorderStartPanel")),
                                {QStringLiteral("-input"), cases}, &output);
    EXPECT_EQ(code, 0) << output.toStdString();
    for (const char* name : {"test_theOnlyScreenIsToldOnceAndTheBarMayBeHidden()",
                             "test_theNoticeClosedUnansweredStartsNothingAndAsksAgain()"})
        EXPECT_TRUE(output.contains(QByteArray("PASS   : tst_RecorderStartPanel::ScreenSharing::") + name)) << name << "\n" << output.toStdString();
    EXPECT_TRUE(output.contains(" 0 failed")) << output.toStdString();
}
