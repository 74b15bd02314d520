/*
 * Turns the signals of a capture into lists that a test can inspect. The connections are queued,
 * so the lists change only in this object's thread while its events are processed, and a test has
 * to wait before it looks.
 */
#include "AudioCaptureLog.h"

#include "TestEnvironment.h"

AudioCaptureLog::AudioCaptureLog(AudioCapture* capture)
{
    connect(capture, &AudioCapture::captureStarted, this, [this] { events.append(Event::Started); },
            Qt::QueuedConnection);
    connect(capture, &AudioCapture::inputFormatEstablished, this,
            [this] { events.append(Event::FormatEstablished); }, Qt::QueuedConnection);
    // The event and its block are added in one call, so a test never sees one without the other.
    connect(capture, &AudioCapture::audioCaptured, this,
            [this](const AudioData& block) {
                events.append(Event::Block);
                blocks.append(block);
            },
            Qt::QueuedConnection);
    connect(capture, &AudioCapture::captureError, this,
            [this](const QString& error) {
                events.append(Event::Error);
                errors.append(error);
            },
            Qt::QueuedConnection);
    connect(capture, &AudioCapture::captureStopped, this, [this] { events.append(Event::Stopped); },
            Qt::QueuedConnection);
}

qint64 AudioCaptureLog::frames() const
{
    qint64 total = 0;
    for (const AudioData& block : blocks)
        total += block.sampleCount;
    return total;
}

bool AudioCaptureLog::waitForMoreFrames(qint64 frames, int timeoutMs)
{
    // The goal is fixed before waiting: with 4800 frames present and 9600 asked for, the wait ends
    // at 14400.
    const qint64 target = this->frames() + frames;
    return TestEnvironment::waitFor([&] { return this->frames() >= target; }, timeoutMs);
}

// Signals already queued but not yet delivered still arrive after this.
void AudioCaptureLog::clear()
{
    events.clear();
    blocks.clear();
    errors.clear();
}
