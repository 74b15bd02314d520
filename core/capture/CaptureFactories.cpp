// The one place that chooses the platform back-ends behind the capture interfaces.
#include "AudioCapture.h"
#include "ScreenCapture.h"
#include "X11PointerInput.h"
#include "X11ScreenCapture.h"

#include <QDebug>

ScreenCapture* ScreenCapture::create(QObject* parent)
{
    return new X11ScreenCapture(parent);
}

AudioCapture* AudioCapture::create(CaptureType type, QObject* parent)
{
    Q_UNUSED(type);
    Q_UNUSED(parent);
    qWarning() << "[Capture] no PulseAudio capture in this build yet";
    return nullptr;
}

QList<AudioDeviceInfo*> AudioCapture::availableDevices(CaptureType type)
{
    Q_UNUSED(type);
    qWarning() << "[Capture] no PulseAudio device list in this build yet";
    return {};
}

QList<AudioAppInfo*> AudioCapture::availableAudioApps()
{
    qWarning() << "[Capture] no PulseAudio application list in this build yet";
    return {};
}

std::unique_ptr<MouseTrack::PointerInput> MouseTrack::PointerInput::create()
{
    return std::make_unique<MouseTrack::X11PointerInput>();
}
