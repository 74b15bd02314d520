#pragma once

#include "capture/CameraDevice.h"
#include "capture/CameraFormatSelection.h"
#include "capture/LibavCameraInput.h"

#include <QList>

#include <memory>

// Finds cameras and says how libavdevice opens one of them in a chosen format.
class CameraDeviceBackend
{
public:
    virtual ~CameraDeviceBackend() = default;

    // The cameras present now, in the system's order.
    virtual QList<CameraDevice> devices() = 0;
    virtual LibavCameraInput inputFor(const CameraDevice& device,
                                      const CameraFormatSelection::Choice& choice) = 0;

    // The system's own back-end.
    static std::shared_ptr<CameraDeviceBackend> createDefault();
};
