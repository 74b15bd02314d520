#pragma once

#include "capture/CameraDeviceBackend.h"

#include <QString>

// Video4Linux2 cameras: the /dev/video* nodes that capture video, listed with the formats their
// drivers report, and opened through libavdevice's video4linux2 input.
class V4l2CameraBackend : public CameraDeviceBackend
{
public:
    explicit V4l2CameraBackend(const QString& deviceDirectory = QStringLiteral("/dev"));

    QList<CameraDevice> devices() override;
    LibavCameraInput inputFor(const CameraDevice& device,
                              const CameraFormatSelection::Choice& choice) override;

private:
    QString m_deviceDirectory;
};
