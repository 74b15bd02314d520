// Microphone capture against the test server's sine source (the default source).
#include "AudioCaptureLog.h"
#include "PulseAudioCapture.h"
#include "TestEnvironment.h"
#include "ToneAnalysis.h"

#include <QMutex>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

using Event = AudioCaptureLog::Event;

// An unset or unreadable variable gives 0, which the first test rejects before it measures a tone
// at that frequency.
const int kSineHz = qEnvironmentVariableIntValue("KORVANTA_TEST_SINE_HZ");

// Captures log lines from any thread while it lives.
class LogLines
{
public:
    LogLines()
    {
        // The target is set before the handler is installed, so the first message already has
        // somewhere to go. The destructor undoes the two in reverse.
        s_current = this;
        m_previous = qInstallMessageHandler(&LogLines::handle);
    }
    ~LogLines()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    // Returns a copy made under the lock, so the caller can filter it while other threads go on
    // logging.
    QStringList lines() const
    {
        QMutexLocker lock(&m_mutex);
        return m_lines;
    }

private:
    // Qt takes a plain function here, so the object is reached through s_current. Messages are not
    // passed on to the previous handler and stay out of the usual output while a LogLines lives.
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        if (LogLines* current = s_current) {
            QMutexLocker lock(&current->m_mutex);
            current->m_lines.append(message);
        }
    }
    static inline LogLines* s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    mutable QMutex m_mutex;
    QStringList m_lines;
};

TEST(PulseMicrophoneCapture, DefaultSourceGives48kStereo16BitBlocksAfterOneAnnouncement)
{
    ASSERT_GT(kSineHz, 0);
    // Has to exist before the capture starts, since the line it is meant to catch is logged with
    // the first packet.
    LogLines log;
    PulseAudioCapture capture(AudioCapture::Microphone);
    AudioCaptureLog received(&capture);
    EXPECT_FALSE(capture.hasEstablishedInputFormat());

    ASSERT_TRUE(capture.start(QString()));
    EXPECT_TRUE(capture.isCapturing());
    // One second of sound at 48000 frames a second.
    ASSERT_TRUE(received.waitForMoreFrames(48000, 5000));
    capture.stop();

    EXPECT_TRUE(received.errors.isEmpty()) << received.errors.join(u'\n').toStdString();
    EXPECT_EQ(received.count(Event::Started), 1);
    EXPECT_EQ(received.count(Event::FormatEstablished), 1);
    const qsizetype announced = received.events.indexOf(Event::FormatEstablished);
    // The first block comes directly after the announcement, with no other event between them, so
    // a consumer knows the format before it gets data.
    EXPECT_EQ(received.events.indexOf(Event::Block), announced + 1);
    for (const AudioData& block : std::as_const(received.blocks)) {
        EXPECT_EQ(block.sampleRate, 48000);
        EXPECT_EQ(block.channels, 2);
        EXPECT_EQ(block.bitsPerSample, 16);
        EXPECT_FALSE(block.isFloat);
        EXPECT_FALSE(block.isNonInterleaved);
        EXPECT_GT(block.sampleCount, 0);
        // A frame is 2 channels of 2 bytes, so 4 bytes: a block of 1920 bytes holds 480 frames.
        // sampleCount counts frames, not single values.
        EXPECT_EQ(block.sampleCount, block.data.size() / 4);
    }
    // Stopping puts the format back to its default, so nothing stale is reported between runs.
    EXPECT_EQ(capture.format(), AudioFormat());

    // The sine source's tone, not silence and not some other sound.
    const std::vector<double> samples = ToneAnalysis::monoSamples(received.blocks);
    const double tone = ToneAnalysis::amplitudeAt(samples, kSineHz, 48000);
    EXPECT_GT(tone, 0.05);
    // Noise would be about as strong at half the frequency as at the tone itself. With a tone of
    // 0.5, no more than 0.01 may be found there.
    EXPECT_LT(ToneAnalysis::amplitudeAt(samples, kSineHz * 0.5, 48000), tone / 50);

    const QStringList firstPacket = log.lines().filter(QStringLiteral("first packet format"));
    // One line for the whole run, however many blocks were delivered.
    ASSERT_EQ(firstPacket.size(), 1);
    EXPECT_TRUE(firstPacket[0].startsWith(QStringLiteral(
        "[PulseAudioCapture][mic] first packet format: sampleRate=48000, channels=2, bits=16, "
        "isFloat=false, isNonInterleaved=false, convertedFromPlanar=false, bytes=")))
        << firstPacket[0].toStdString();
}

TEST(PulseMicrophoneCapture, RestartAnnouncesTheFormatAgainAndASecondStartIsRefused)
{
    PulseAudioCapture capture(AudioCapture::Microphone);
    AudioCaptureLog received(&capture);
    const QString source = qEnvironmentVariable("KORVANTA_TEST_SINE_SOURCE");

    ASSERT_TRUE(capture.start(source));
    ASSERT_TRUE(received.waitForMoreFrames(4800, 5000));
    // The refusal leaves the running capture alone and reports no error, as the empty error list
    // at the end confirms.
    EXPECT_FALSE(capture.start(source));
    capture.stop();
    EXPECT_FALSE(capture.isCapturing());
    // Each run has to establish its format anew, which is why two announcements are expected in
    // the end.
    EXPECT_FALSE(capture.hasEstablishedInputFormat());
    // Stopping an idle capture does nothing: the total of two Stopped events belongs to the two
    // runs.
    capture.stop();
    // The first run's blocks are all delivered once its stop is.
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return received.count(Event::Stopped) == 1; }, 2000));

    ASSERT_TRUE(capture.start(source));
    ASSERT_TRUE(received.waitForMoreFrames(4800, 5000));
    EXPECT_TRUE(capture.hasEstablishedInputFormat());
    capture.stop();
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
    // Set before the start so that even the first block is silent. The stream still runs and
    // announces its format, which keeps the timeline of a recording intact.
    capture.setEnabledRecord(false);

    ASSERT_TRUE(capture.start(QString()));
    ASSERT_TRUE(received.waitForMoreFrames(9600, 5000));
    capture.stop();

    EXPECT_EQ(received.count(Event::FormatEstablished), 1);
    for (const AudioData& block : std::as_const(received.blocks)) {
        EXPECT_GT(block.sampleCount, 0);
        EXPECT_EQ(block.data.size(), block.sampleCount * 4);
        // Every byte is zero, which is silence in signed 16 bit samples. The length check before
        // it rules out blocks that are merely empty.
        EXPECT_EQ(block.data.count('\0'), block.data.size());
        EXPECT_GT(block.timestampMs, 0);
    }
}

TEST(PulseMicrophoneCapture, UnknownOrNonMicrophoneSourceFails)
{
    // A monitor does exist on the server, but it carries what a sink plays. Microphone mode treats
    // it like an unknown name and gives the same error.
    const QString monitor = qEnvironmentVariable("KORVANTA_TEST_NULL_SINK") + QStringLiteral(".monitor");
    for (const QString& id : {QStringLiteral("no_such_source"), monitor}) {
        PulseAudioCapture capture(AudioCapture::Microphone);
        AudioCaptureLog received(&capture);
        EXPECT_FALSE(capture.start(id)) << id.toStdString();
        EXPECT_FALSE(capture.isCapturing());
        // start has already returned false here, while the error may still be on its way through
        // the event loop.
        TestEnvironment::waitFor([&] { return !received.errors.isEmpty(); }, 2000);
        EXPECT_EQ(received.errors, QStringList{QStringLiteral("未找到可用麦克风设备")});
        EXPECT_EQ(received.count(Event::Started), 0);
    }
}

TEST(PulseMicrophoneCapture, RefusesPerProcessCapture)
{
    PulseAudioCapture capture(AudioCapture::Microphone);
    AudioCaptureLog received(&capture);
    EXPECT_FALSE(capture.supportsProcessCapture());
    // Refused by the return value and by an error signal, without anything having been started.
    EXPECT_FALSE(capture.startWithProcess(0));
    TestEnvironment::waitFor([&] { return !received.errors.isEmpty(); }, 2000);
    // The microphone's refusal comes before the check of the process id.
    EXPECT_EQ(received.errors, QStringList{QStringLiteral("Linux 麦克风模式不支持按进程捕获")});
}

} // namespace
