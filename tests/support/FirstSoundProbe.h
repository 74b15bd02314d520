#pragma once

#include <QProcess>
#include <QString>
#include <QtGlobal>

// A plain record stream (parec) on a source, telling when the sound server first delivers its
// sound. A freshly started PulseAudio's null sink renders its first two seconds at once, so no
// client hears it sooner, whatever that client does; tests of how soon sound comes back count
// from this.
class FirstSoundProbe
{
public:
    // Starts recording the source of the server that PULSE_SERVER names.
    explicit FirstSoundProbe(const QString& source);
    ~FirstSoundProbe();

    FirstSoundProbe(const FirstSoundProbe&) = delete;
    FirstSoundProbe& operator=(const FirstSoundProbe&) = delete;

    // Whether sound has come, looking without waiting.
    bool delivered();
    // Waits until sound has come; false when it did not in time.
    bool waitForSound(int timeoutMs);

private:
    QProcess m_recorder;
    bool m_delivered = false;
};
