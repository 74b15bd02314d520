/*
 * Produces sine tones as separate sound clients, either from a WAV file handed to paplay or from a
 * helper that opens several timed streams. Both ways build an argument list and meet in
 * startProcess(), which holds the one player process of the object. Starting a new tone ends the
 * previous one. A started player is not yet heard, so a test that needs the stream calls
 * waitForStream() after playing.
 */
#include "TestTone.h"

#include "TestEnvironment.h"
#include "capture/AudioAppInfo.h"
#include "capture/AudioCapture.h"

#include <QFile>
#include <QtEndian>

#include <cmath>

TestTone::TestTone(double frequencyHz, double seconds, int sampleRate, int channels)
    : m_frequency(frequencyHz)
    , m_seconds(seconds)
    , m_sampleRate(sampleRate)
    , m_channels(channels)
{
}

TestTone::~TestTone()
{
    stop();
}

bool TestTone::writeWav(const QString& path, double frequencyHz, double seconds, int sampleRate,
                        int channels, double amplitude)
{
    // Part frames are dropped. Half a second at 48000 Hz in stereo is 24000 frames of 4 bytes, so
    // 96000 data bytes.
    const qint64 frames = qint64(seconds * sampleRate);
    const quint32 dataBytes = quint32(frames * channels * 2);
    QByteArray bytes;
    bytes.reserve(44 + int(dataBytes));
    // WAV numbers are little-endian, whatever the machine's own order.
    auto put32 = [&](quint32 v) { char b[4]; qToLittleEndian(v, b); bytes.append(b, 4); };
    auto put16 = [&](quint16 v) { char b[2]; qToLittleEndian(v, b); bytes.append(b, 2); };
    bytes.append("RIFF");
    // The RIFF size leaves out its own first 8 bytes: 44 header bytes less 8 are 36, so 96036 for
    // 96000 data bytes.
    put32(36 + dataBytes);
    bytes.append("WAVEfmt ");
    put32(16);
    put16(1);
    put16(quint16(channels));
    put32(quint32(sampleRate));
    // Bytes per second, then bytes per frame: 192000 and 4 for 48000 Hz stereo.
    put32(quint32(sampleRate * channels * 2));
    put16(quint16(channels * 2));
    put16(16);
    bytes.append("data");
    put32(dataBytes);
    for (qint64 i = 0; i < frames; ++i) {
        // The phase comes from the frame's index rather than a running sum, so rounding does not
        // build up over a long tone.
        const double v = amplitude * std::sin(2.0 * M_PI * frequencyHz * double(i) / sampleRate);
        // An amplitude of 1 peaks at 32767, the most a sample holds; a larger one would not fit.
        const qint16 s = qint16(std::lround(v * 32767.0));
        for (int c = 0; c < channels; ++c)
            put16(quint16(s));
    }
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

bool TestTone::play(const QString& sink)
{
    stop();
    const QString path = m_dir.filePath(QStringLiteral("tone.wav"));
    // The constructor fixes the tone, so the file of an earlier play() is used again.
    if (!QFile::exists(path) && !writeWav(path, m_frequency, m_seconds, m_sampleRate, m_channels))
        return false;
    // One paplay for the whole tone, so the sound client keeps one pid.
    QStringList arguments;
    if (!sink.isEmpty())
        arguments << QStringLiteral("--device=%1").arg(sink);
    arguments << QStringLiteral("--client-name=korvanta-test-tone") << path;
    return startProcess(QStringLiteral("paplay"), arguments);
}

bool TestTone::playStreams(const QList<Stream>& streams, const QString& sink, bool reconnecting)
{
    stop();
    QStringList arguments;
    if (!sink.isEmpty())
        arguments << QStringLiteral("--device=%1").arg(sink);
    if (reconnecting)
        arguments << QStringLiteral("--reconnect");
    arguments << QStringLiteral("--client-name=korvanta-test-tone");
    for (const Stream& stream : streams)
        arguments << QStringLiteral("%1:%2:%3").arg(stream.frequencyHz).arg(stream.startSeconds).arg(stream.seconds);
    return startProcess(TestEnvironment::helperPath(QStringLiteral("korvanta_toneplayer")), arguments);
}

bool TestTone::startProcess(const QString& program, const QStringList& arguments)
{
    m_process = std::make_unique<QProcess>();
    m_process->start(program, arguments);
    // True means only that the program was launched; a wrong sink shows later, as a player that
    // ends.
    return m_process->waitForStarted(5000);
}

void TestTone::stop()
{
    if (!m_process)
        return;
    // Killed rather than asked, so the tone stops without playing out the rest.
    m_process->kill();
    m_process->waitForFinished(3000);
    // With the process gone, pid() gives 0 and a second stop() does nothing.
    m_process.reset();
}

qint64 TestTone::pid() const
{
    return m_process ? m_process->processId() : 0;
}

bool TestTone::waitForStream(int timeoutMs) const
{
    // Taken once, so the wait stays with this player even if it ends meanwhile.
    const uint id = uint(pid());
    return TestEnvironment::waitFor(
        [id] {
            const QList<AudioAppInfo*> apps = AudioCapture::availableAudioApps();
            bool found = false;
            // Looks through the whole list without returning early, because the entries are ours
            // to delete in every round.
            for (AudioAppInfo* app : apps)
                found = found || app->processId() == id;
            qDeleteAll(apps);
            return found;
        },
        timeoutMs);
}
