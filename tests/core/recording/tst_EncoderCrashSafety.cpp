/*
 * Kills a helper process in the middle of a recording and checks that the video and sound files it
 * leaves can still be decoded nearly to the end. The helper announces on its standard output that
 * it is recording, and only then does the four second wait start.
 */
#include "MediaProbe.h"
#include "TestEnvironment.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

// A recording whose process is killed keeps what its files held up to their last fragment.
TEST(EncoderCrashSafety, FilesOfAKilledRecordingStayReadable)
{
    QTemporaryDir dir;
    QProcess victim;
    victim.start(TestEnvironment::helperPath(QStringLiteral("korvanta_encodervictim")), {dir.path()});
    ASSERT_TRUE(victim.waitForStarted(10000));
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return victim.readAllStandardOutput().contains("recording"); }, 20000));
    QTest::qWait(4000);
    // kill() gives the process no chance to close its files. Four seconds recorded against three
    // demanded leave room for a last fragment that was cut off.
    victim.kill();
    ASSERT_TRUE(victim.waitForFinished(10000));
    EXPECT_EQ(victim.exitStatus(), QProcess::CrashExit);

    const QString videoPath = dir.filePath(QStringLiteral("layer_1.mp4"));
    const MediaProbe video = MediaProbe::probe(videoPath, true);
    ASSERT_TRUE(video.ok);
    ASSERT_EQ(video.streams.size(), 1);
    EXPECT_GE(video.streams.first().frameCount, 90); // 3 s at 30 fps
    EXPECT_FALSE(MediaProbe::hasFragmentIndex(videoPath)); // it really died mid-way

    int channels = 0;
    const QList<float> sound = MediaProbe::decodeAudio(dir.filePath(QStringLiteral("system_audio.m4a")), &channels);
    ASSERT_EQ(channels, 2);
    EXPECT_GE(double(sound.size()) / channels / 48000, 3.0);
}
