#pragma once

#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// A sine tone played into PulseAudio by its own paplay process, so it is a separate sound
// client with its own pid, for the given length or until stopped.
class TestTone
{
public:
    TestTone(double frequencyHz, double seconds = 20.0, int sampleRate = 48000, int channels = 2);
    ~TestTone();

    // One tone of playStreams(): its own playback stream from start for seconds.
    struct Stream
    {
        double frequencyHz = 440.0;
        double startSeconds = 0.0;
        double seconds = 1.0;
    };

    // Starts playing on a sink (empty: the default sink); false when paplay did not start.
    bool play(const QString& sink = QString());
    // Plays the streams from one process (the korvanta_toneplayer helper), each opened at its
    // start and closed at its end; the constructor's tone is not used. reconnecting: a stream
    // whose server went away is opened again once a server answers, and plays until its end.
    bool playStreams(const QList<Stream>& streams, const QString& sink = QString(), bool reconnecting = false);
    void stop();
    qint64 pid() const;
    // Waits until the sound server lists a playback stream of the player's process.
    bool waitForStream(int timeoutMs = 5000) const;

    // Writes seconds of the tone as 16-bit PCM WAV.
    static bool writeWav(const QString& path, double frequencyHz, double seconds,
                         int sampleRate = 48000, int channels = 2, double amplitude = 0.5);

private:
    bool startProcess(const QString& program, const QStringList& arguments);

    double m_frequency;
    double m_seconds;
    int m_sampleRate;
    int m_channels;
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
};
