#pragma once

#include "capture/AudioCapture.h"

#include <QList>

class AudioAppInfo;
class AudioDeviceInfo;
struct PulseServerSnapshot;

// The microphones, sound outputs and sound-playing applications of the sound server, as new
// parentless records the caller takes over. A server that cannot be read gives empty lists.
class PulseDeviceLists
{
public:
    // Microphones are the sources that are no sink's monitor; outputs are the sinks.
    static QList<AudioDeviceInfo*> devices(AudioCapture::CaptureType type);
    // One record per process that has a playback stream, never this process.
    static QList<AudioAppInfo*> audioApps();

    static QList<AudioDeviceInfo*> devicesFrom(const PulseServerSnapshot& server,
                                               AudioCapture::CaptureType type);
    static QList<AudioAppInfo*> audioAppsFrom(const PulseServerSnapshot& server, uint ownProcessId);
};
