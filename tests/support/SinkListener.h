#pragma once

#include "AudioCaptureLog.h"

#include <QList>
#include <QPair>
#include <QString>

#include <memory>

class AudioCapture;

// Hears what the sound server's default sink plays, through its monitor and our own capture:
// when each click was heard, in wall-clock ms (QDateTime's). The capture places a monitor's
// block when the sink plays it (its mixing time plus the sink's latency), so the stamps are
// the heard times; the latencies the server reports for the named application's stream are
// noted beside them for the reports.
class SinkListener
{
public:
    explicit SinkListener(const QString& applicationName);
    ~SinkListener();

    // Starts listening; false when no sound arrives.
    bool start();
    // While listening, now and then: notes the stream's latencies as the server reports them.
    void noteLatencies();
    // Stops listening; the clicks' onsets as heard, in wall-clock ms.
    QList<double> stop();

    // The latencies noted (ms): the stream's buffer and the sink's.
    QList<double> bufferLatencies() const;
    QList<double> sinkLatencies() const;

private:
    struct Noted {
        qint64 atMs;
        double bufferMs;
        double sinkMs;
    };

    QString m_application;
    std::unique_ptr<AudioCapture> m_capture;
    std::unique_ptr<AudioCaptureLog> m_log;
    QList<Noted> m_noted;
};
