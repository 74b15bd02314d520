/*
 * Records the system audio into a log, then finds the clicks in the joined samples and turns each
 * position into wall-clock time through the blocks' time stamps. start() has to come before
 * stop(), which uses the capture and log made there. noteLatencies() works beside this: it asks
 * pactl and adds to the list the two latency getters read.
 */
#include "SinkListener.h"

#include "BarcodeProject.h"
#include "TestEnvironment.h"

#include "capture/AudioCapture.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Turns the microseconds after the key into milliseconds: "Sink Latency: 25000 usec" gives 25.0.
double usecField(const QByteArray& line, const char* key)
{
    return line.mid(qsizetype(std::strlen(key))).trimmed().split(' ').value(0).toDouble() / 1000.0;
}

} // namespace

SinkListener::SinkListener(const QString& applicationName)
    : m_application(applicationName)
{
}

SinkListener::~SinkListener()
{
    // The log is declared after the capture and so is destroyed first; the capture stops here
    // while both exist.
    if (m_capture)
        m_capture->stop();
}

bool SinkListener::start()
{
    m_capture.reset(AudioCapture::create(AudioCapture::SystemAudio, nullptr));
    m_log = std::make_unique<AudioCaptureLog>(m_capture.get());
    return m_capture->start(QStringLiteral("default")) && m_log->waitForMoreFrames(4800, 5000);
}

void SinkListener::noteLatencies()
{
    const qint64 askedAt = QDateTime::currentMSecsSinceEpoch();
    QByteArray out;
    if (TestEnvironment::run(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("sink-inputs")}, &out,
                             5000)
        != 0)
        return;
    const QByteArray name = "application.name = \"" + m_application.toUtf8() + "\"";
    // pactl heads each stream with "Sink Input #n", so each piece after a '#' holds one stream's
    // properties.
    for (const QByteArray& input : out.split('#')) {
        if (!input.contains(name))
            continue;
        // -1 marks a latency not found; a stream lacking either one is not noted.
        Noted noted{askedAt, -1, -1};
        for (const QByteArray& line : input.split('\n')) {
            const QByteArray trimmed = line.trimmed();
            if (trimmed.startsWith("Buffer Latency:"))
                noted.bufferMs = usecField(trimmed, "Buffer Latency:");
            else if (trimmed.startsWith("Sink Latency:"))
                noted.sinkMs = usecField(trimmed, "Sink Latency:");
        }
        if (noted.bufferMs >= 0 && noted.sinkMs >= 0)
            m_noted.append(noted);
        return;
    }
}

QList<double> SinkListener::bufferLatencies() const
{
    QList<double> values;
    for (const Noted& n : m_noted)
        values.append(n.bufferMs);
    return values;
}

QList<double> SinkListener::sinkLatencies() const
{
    QList<double> values;
    for (const Noted& n : m_noted)
        values.append(n.sinkMs);
    return values;
}

QList<double> SinkListener::stop()
{
    // The condition is never true, so this waits the full time while events are handled, letting
    // sound still on its way reach the log. The shorter wait after stopping does the same for
    // blocks already queued.
    TestEnvironment::waitFor([] { return false; }, 400);
    m_capture->stop();
    TestEnvironment::waitFor([] { return false; }, 100);
    // Each block carries when its last sample is heard; a click is placed from its own block.
    QList<float> samples;
    // Running totals of frames: two blocks of 480 give 480 and 960, each being the first frame
    // after its block.
    QList<qint64> blockEnds;
    QList<qint64> blockStamps;
    int channels = 2;
    for (const AudioData& block : m_log->blocks) {
        const auto* f = reinterpret_cast<const float*>(block.data.constData());
        for (qsizetype i = 0; i < qsizetype(block.sampleCount) * block.channels; ++i)
            samples.append(f[i]);
        channels = block.channels;
        blockEnds.append(samples.size() / block.channels);
        blockStamps.append(block.timestampMs);
    }
    QList<double> heard;
    if (blockEnds.isEmpty())
        return heard;
    // With block ends 480 and 960 and a second stamp of 1000, an onset at 12.5 ms is frame 600. It
    // lies in the second block, 360 frames before its end, so it was heard at 1000 - 360 / 48 =
    // 992.5. An onset past the last end is placed from the last block.
    const auto heardAtMs = [&](double onsetMs) {
        const qint64 frame = std::llround(onsetMs * 48.0);
        const qsizetype b = std::upper_bound(blockEnds.begin(), blockEnds.end(), frame) - blockEnds.begin();
        return double(blockStamps.value(b, blockStamps.last()))
               - double(blockEnds.value(b, blockEnds.last()) - frame) / 48.0;
    };
    for (double onset : BarcodeProject::clickOnsetsMs(samples, channels, 48000))
        heard.append(heardAtMs(onset));
    return heard;
}
