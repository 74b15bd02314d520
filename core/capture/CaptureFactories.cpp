// The one place that chooses the platform back-ends behind the capture interfaces.
#include "capture/AudioCapture.h"
#include "capture/linux/PulseAudioCapture.h"
#include "capture/linux/V4l2CameraBackend.h"
#include "capture/ScreenCapture.h"
#include "project/linux/X11PointerInput.h"
#include "capture/linux/X11ScreenCapture.h"

#include <QDebug>

ScreenCapture* ScreenCapture::create(QObject* parent)
{
    return new X11ScreenCapture(parent);
}

AudioCapture* AudioCapture::create(CaptureType type, QObject* parent)
{
    return new PulseAudioCapture(type, parent);
}

QList<AudioDeviceInfo*> AudioCapture::availableDevices(CaptureType type)
{
    return PulseAudioCapture::getAvailableDevices(type);
}

QList<AudioAppInfo*> AudioCapture::availableAudioApps()
{
    return PulseAudioCapture::getAvailableAudioApps();
}

std::shared_ptr<CameraDeviceBackend> CameraDeviceBackend::createDefault()
{
    return std::make_shared<V4l2CameraBackend>();
}

std::unique_ptr<MouseTrack::PointerInput> MouseTrack::PointerInput::create()
{
    return std::make_unique<MouseTrack::X11PointerInput>();
}
