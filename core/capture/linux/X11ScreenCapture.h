#pragma once

#include "capture/StreamScreenCapture.h"

#include <memory>
#include <mutex>

class CaptureStreamFactory;

// The screen capture on X11: a display (a RandR monitor, found by the Qt screen's name) or a
// single window. A change of the capture-exclusion registry rebuilds a running display stream
// so that the listed windows stay out of it.
class X11ScreenCapture : public StreamScreenCapture
{
    Q_OBJECT

public:
    using Timeouts = StreamScreenCapture::Timeouts;

    explicit X11ScreenCapture(QObject* parent = nullptr);
    // A capture over other streams (a fake, in tests) with other time limits.
    X11ScreenCapture(std::shared_ptr<CaptureStreamFactory> factory, const Timeouts& timeouts,
                     QObject* parent = nullptr);
    ~X11ScreenCapture() override;

private slots:
    void onExclusionRegistryChanged();

private:
    struct ObserverToken;

    void completeDisplayRequest(DisplayStreamRequest& request) override;
    void captureBegan(bool display) override;
    void captureEnded() override;

    // Both under the capture's lock.
    quint64 m_exclusionObserverId = 0;
    std::shared_ptr<ObserverToken> m_observerToken;
};
