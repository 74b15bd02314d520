// Microphone capture against the test server's sine source (the default source), and one
// microphone of a server of the test's own that goes away.
#include "AudioCaptureLog.h"
#include "CapturedMessages.h"
#include "PrivateSoundServer.h"
#include "capture/linux/PulseAudioCapture.h"
#include "TestEnvironment.h"
#include "TestTone.h"
#include "ToneAnalysis.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QStringList>
#include <gtest/gtest.h>

#include <memory>

namespace {

using Event = AudioCaptureLog::Event;

// Read as the globals are initialised, so the variable must be in the environment the test program
// starts with. It is 0 when unset or not a number, which the first test rejects.
const int kSineHz = qEnvironmentVariableIntValue("KORVANTA_TEST_SINE_HZ");

TEST(PulseMicrophoneCapture, DefaultSourceGives48kStereo16BitBlocksAfterOneAnnouncement)
{
    ASSERT_GT(kSineHz, 0);
    PulseAudioCapture capture(AudioCapture::Microphone);
    AudioCaptureLog received(&capture);
    EXPECT_FALSE(capture.hasEstablishedInputFormat());

    ASSERT_TRUE(capture.start(QString()));
    EXPECT_TRUE(capture.isCapturing());
    // 48000 frames are one second of sound at the expected rate.
    ASSERT_TRUE(received.waitForMoreFrames(48000, 5000));
    capture.stop();

    EXPECT_TRUE(received.errors.isEmpty()) << received.errors.join(u'\n').toStdString();
    EXPECT_EQ(received.count(Event::Started), 1);
    EXPECT_EQ(received.count(Event::FormatEstablished), 1);
    const qsizetype announced = received.events.indexOf(Event::FormatEstablished);
    // The first block must directly follow the announcement, so a receiver knows the format before
    // any data reaches it.
    EXPECT_EQ(received.events.indexOf(Event::Block), announced + 1);
    for (const AudioData& block : std::as_const(received.blocks)) {
        EXPECT_EQ(block.sampleRate, 48000);
        EXPECT_EQ(block.channels, 2);
        EXPECT_EQ(block.bitsPerSample, 16);
        EXPECT_FALSE(block.isFloat);
        EXPECT_FALSE(block.isNonInterleaved);
        EXPECT_GT(block.sampleCount, 0);
        // A frame takes 4 bytes, two channels of 2 bytes each, so a block of 480 frames holds 1920
        // bytes.
        EXPECT_EQ(block.sampleCount, block.data.size() / 4);
    }
    // After stop() the format is back to the default-constructed one; the blocks carry their own.
    EXPECT_EQ(capture.format(), AudioFormat());

    // The sine source's tone, not silence and not some other sound.
    const std::vector<double> samples = ToneAnalysis::monoSamples(received.blocks);
    const double tone = ToneAnalysis::amplitudeAt(samples, kSineHz, 48000);
    EXPECT_GT(tone, 0.05);
    // Half the pitch serves as the control. Noise would show up at both frequencies, whereas a
    // clean tone leaves less than a fiftieth of its strength here.
    EXPECT_LT(ToneAnalysis::amplitudeAt(samples, kSineHz * 0.5, 48000), tone / 50);
}

TEST(PulseMicrophoneCapture, RestartAnnouncesTheFormatAgainAndASecondStartIsRefused)
{
    PulseAudioCapture capture(AudioCapture::Microphone);
    AudioCaptureLog received(&capture);
    const QString source = qEnvironmentVariable("KORVANTA_TEST_SINE_SOURCE");

    ASSERT_TRUE(capture.start(source));
    ASSERT_TRUE(received.waitForMoreFrames(4800, 5000));
    // The refusal must leave the running capture alone and report no error: the error list is
    // still expected to be empty at the end.
    EXPECT_FALSE(capture.start(source));
    capture.stop();
    EXPECT_FALSE(capture.isCapturing());
    EXPECT_FALSE(capture.hasEstablishedInputFormat());
    // Stopping a stopped capture does nothing. A second Stopped event from here would break the
    // count of two at the end, one for each run.
    capture.stop();
    // The first run's blocks are all delivered once its stop is.
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return received.count(Event::Stopped) == 1; }, 2000));

    ASSERT_TRUE(capture.start(source));
    ASSERT_TRUE(received.waitForMoreFrames(4800, 5000));
    EXPECT_TRUE(capture.hasEstablishedInputFormat());
    capture.stop();
    // The result is not checked here because the count of Stopped events below fails if the wait
    // ran out.
    TestEnvironment::waitFor([&] { return received.count(Event::Stopped) == 2; }, 2000);

    EXPECT_TRUE(received.errors.isEmpty());
    EXPECT_EQ(received.count(Event::Started), 2);
    EXPECT_EQ(received.count(Event::Stopped), 2);
    EXPECT_EQ(received.count(Event::FormatEstablished), 2);
    // Nothing arrives after a stop.
    const qsizetype lastStop = received.events.lastIndexOf(Event::Stopped);
    EXPECT_EQ(lastStop, received.events.size() - 1);
}

TEST(PulseMicrophoneCapture, DisabledRecordingDeliversSilenceOfTheSameLength)
{
    PulseAudioCapture capture(AudioCapture::Microphone);
    AudioCaptureLog received(&capture);
    // Set before start(), so that even the first block has to be silent.
    capture.setEnabledRecord(false);

    ASSERT_TRUE(capture.start(QString()));
    ASSERT_TRUE(received.waitForMoreFrames(9600, 5000));
    capture.stop();

    EXPECT_EQ(received.count(Event::FormatEstablished), 1);
    for (const AudioData& block : std::as_const(received.blocks)) {
        EXPECT_GT(block.sampleCount, 0);
        EXPECT_EQ(block.data.size(), block.sampleCount * 4);
        // Silence in signed 16-bit samples is all zero bytes, so the number of zero bytes must
        // equal the size of the block.
        EXPECT_EQ(block.data.count('\0'), block.data.size());
        EXPECT_GT(block.timestampMs, 0);
    }
}

TEST(PulseMicrophoneCapture, DestroyingARunningCaptureLeavesNoLateCallbacks)
{
    // Held by pointer so that the test can destroy it in mid-run while the log lives on to notice
    // late events.
    auto capture = std::make_unique<PulseAudioCapture>(AudioCapture::Microphone);
    AudioCaptureLog received(capture.get());
    ASSERT_TRUE(capture->start(QString()));
    ASSERT_TRUE(received.waitForMoreFrames(4800, 5000));
    capture.reset();
    // Blocks emitted before the destructor returned may still sit in the event queue; they
    // are delivered now. Anything after them would be a callback from a destroyed capture.
    QCoreApplication::sendPostedEvents();
    const qint64 frames = received.frames();
    // The condition is never met, so this lets the full 300 ms pass, time enough for a stray
    // callback to show up.
    TestEnvironment::waitFor([] { return false; }, 300);
    EXPECT_EQ(received.frames(), frames);
}

TEST(PulseMicrophoneCapture, UnknownOrNonMicrophoneSourceFails)
{
    const QString monitor = qEnvironmentVariable("KORVANTA_TEST_NULL_SINK") + QStringLiteral(".monitor");
    // The monitor does exist as a source on the server, yet it must be refused with the same
    // message as a name that does not exist.
    for (const QString& id : {QStringLiteral("no_such_source"), monitor}) {
        PulseAudioCapture capture(AudioCapture::Microphone);
        AudioCaptureLog received(&capture);
        EXPECT_FALSE(capture.start(id)) << id.toStdString();
        EXPECT_FALSE(capture.isCapturing());
        TestEnvironment::waitFor([&] { return !received.errors.isEmpty(); }, 2000);
        EXPECT_EQ(received.errors, QStringList{QStringLiteral("未找到可用麦克风设备")});
        EXPECT_EQ(received.count(Event::Started), 0);
    }
}

// The chosen microphone goes away while the capture runs, on a server of the test's own: the
// capture goes on with the default one, says so, and shows the sound missing only in between.
TEST(PulseMicrophoneCapture, AChosenMicrophoneThatGoesAwayGivesWayToTheDefaultOne)
{
    constexpr double kHz = 1000;
    const QString feed = QStringLiteral("korvanta_feed");
    const QString chosen = QStringLiteral("korvanta_passing_mic");
    // Both microphones remap the monitor of the one sink the tone is played into, so the same tone
    // is heard whichever of them the capture uses.
    PrivateSoundServer server({QStringLiteral("module-null-sink sink_name=%1 rate=48000 channels=2").arg(feed),
                               QStringLiteral("module-remap-source master=%1.monitor source_name=korvanta_default_mic").arg(feed)});
    ASSERT_TRUE(server.start());
    const QByteArray sharedServer = qgetenv("PULSE_SERVER");
    // Puts the shared server's address back on every way out, failed ASSERTs included. The tone
    // and the capture are declared later and so are destroyed first, while the variable still
    // names the private server.
    const auto restore = qScopeGuard([&] { qputenv("PULSE_SERVER", sharedServer); });
    qputenv("PULSE_SERVER", server.address().toUtf8());
    // pactl's answer is the module's index, needed below to take away this one microphone.
    const QString module = server.pactl({QStringLiteral("load-module"), QStringLiteral("module-remap-source"),
                                         QStringLiteral("master=%1.monitor").arg(feed), QStringLiteral("source_name=") + chosen});
    ASSERT_FALSE(module.isEmpty());
    TestTone tone(kHz, 30);
    ASSERT_TRUE(tone.play(feed));

    CapturedMessages log;
    PulseAudioCapture capture(AudioCapture::Microphone);
    AudioCaptureLog received(&capture);
    QList<bool> missing;
    // Queued with the log as context, so the list is changed in the log's thread, whichever thread
    // emits the signal.
    QObject::connect(&capture, &AudioCapture::soundMissingChanged, &received,
                     [&](bool value) { missing.append(value); }, Qt::QueuedConnection);
    ASSERT_TRUE(capture.start(chosen));
    // Sound must have arrived from the chosen microphone first, or its removal would test a failed
    // start instead of a loss.
    ASSERT_TRUE(received.waitForMoreFrames(4800, 5000));
    server.pactl({QStringLiteral("unload-module"), module});
    ASSERT_FALSE(server.pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sources")}).contains(chosen));
    // Two changes are awaited: true when the microphone is lost and false when the default one
    // delivers.
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return missing.size() == 2; }, 5000));
    EXPECT_EQ(missing, (QList<bool>{true, false}));
    // Blocks before this index may come from the chosen microphone or the gap, so only later ones
    // count as proof of the default one.
    const qsizetype fromDefault = received.blocks.size();
    ASSERT_TRUE(received.waitForMoreFrames(24000, 5000));
    capture.stop();

    EXPECT_EQ(log.count(QtWarningMsg, QStringLiteral("重连后未找到所选麦克风 %1，改用默认麦克风").arg(chosen)), 1);
    const std::vector<double> samples = ToneAnalysis::monoSamples(received.blocks.mid(fromDefault));
    EXPECT_GT(ToneAnalysis::windowedAmplitudeAt(samples, kHz, 48000), 0.2) << "the default microphone's tone";
    EXPECT_FALSE(capture.isSoundMissing());
}

TEST(PulseMicrophoneCapture, RefusesPerProcessCapture)
{
    PulseAudioCapture capture(AudioCapture::Microphone);
    AudioCaptureLog received(&capture);
    // A capture of system audio answers true here; a microphone cannot be narrowed to one process.
    EXPECT_FALSE(capture.supportsProcessCapture());
    EXPECT_FALSE(capture.startWithProcess(0));
    TestEnvironment::waitFor([&] { return !received.errors.isEmpty(); }, 2000);
    // The microphone's refusal comes before the check of the process id.
    EXPECT_EQ(received.errors, QStringList{QStringLiteral("Linux 麦克风模式不支持按进程捕获")});
}

TEST(PulseMicrophoneCapture, RecordsTheSourceOfTheServerItIsPointedAt)
{
    // A server of its own whose only microphone sings at another pitch than the shared one's.
    PrivateSoundServer own({QStringLiteral("module-sine-source source_name=own_mic rate=48000 frequency=600")});
    ASSERT_TRUE(own.start());
    const QByteArray shared = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", own.address().toUtf8());
    PulseAudioCapture capture(AudioCapture::Microphone);
    AudioCaptureLog received(&capture);
    const bool started = capture.start(QStringLiteral("own_mic"));
    // Restored before the ASSERT, so a failed start cannot leave later tests on this server. The
    // capture must stay with the server it was started on although the variable has changed.
    qputenv("PULSE_SERVER", shared);
    ASSERT_TRUE(started) << received.errors.join(u'\n').toStdString();
    ASSERT_TRUE(received.waitForMoreFrames(48000, 5000));
    capture.stop();

    const std::vector<double> samples = ToneAnalysis::monoSamples(received.blocks);
    const double tone = ToneAnalysis::windowedAmplitudeAt(samples, 600, 48000);
    EXPECT_GT(tone, 0.05);
    // The shared server's pitch must be nearly absent, which shows that the sound did not come
    // from there.
    EXPECT_LT(ToneAnalysis::windowedAmplitudeAt(samples, kSineHz, 48000), tone / 20);
}

} // namespace
