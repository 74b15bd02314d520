#pragma once

#include "capture/CameraDeviceBackend.h"

#include <QColor>
#include <QList>

// A camera back-end whose devices are FFmpeg lavfi sources: a plain colour at the chosen
// format's size and rate, paced to real time. Tests set the devices and read the choices.
class LavfiCameraBackend : public CameraDeviceBackend
{
public:
    // A device with these formats, each holding rates 1 to maxFps.
    static CameraDevice device(const QString& uniqueId, const QString& name, const QList<QSize>& sizes,
                               int maxFps = 60);

    QList<CameraDevice> devices() override { return m_devices; }
    LibavCameraInput inputFor(const CameraDevice& device,
                              const CameraFormatSelection::Choice& choice) override;

    void setDevices(const QList<CameraDevice>& devices) { m_devices = devices; }
    // A white band over the left quarter of the picture's centred square, so that a mirrored
    // picture can be told from the plain one.
    void setMarked(bool marked) { m_marked = marked; }
    QList<CameraFormatSelection::Choice> choices() const { return m_choices; }

    // The colour every picture shows, and the size and rate used when a device keeps its own.
    static QColor color() { return QColor(0x33, 0x66, 0xcc); }
    static QSize ownSize() { return QSize(320, 240); }
    static int ownFps() { return 25; }

private:
    QList<CameraDevice> m_devices;
    QList<CameraFormatSelection::Choice> m_choices;
    bool m_marked = false;
};
