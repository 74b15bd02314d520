#pragma once

#include "capture/AudioCapture.h"

#include <QList>
#include <QObject>
#include <QStringList>

// Collects what an audio capture emits, in order, delivered to the test's thread.
class AudioCaptureLog : public QObject
{
public:
    enum class Event { Started, FormatEstablished, Block, Error, Stopped };

    explicit AudioCaptureLog(AudioCapture* capture);

    QList<Event> events;
    QList<AudioData> blocks;
    QStringList errors;

    int count(Event event) const { return int(events.count(event)); }
    qint64 frames() const;
    // Waits until blocks of that many frames more than now have arrived.
    bool waitForMoreFrames(qint64 frames, int timeoutMs);
    void clear();
};
