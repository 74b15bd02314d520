#pragma once

#include "capture/ScreenCapture.h"

#include <functional>
#include <memory>

class CaptureStreamFactory;

// The screen capture on X11: a display (a RandR monitor, found by the Qt screen's name) or a
// single window, delivered as PixelFrameData frames from the capture's own thread. Starting
// blocks the caller while a worker brings the stream up; a change of the capture-exclusion
// registry rebuilds a running display stream so that the listed windows stay out of it.
class X11ScreenCapture : public ScreenCapture
{
    Q_OBJECT

public:
    struct Timeouts
    {
        int startMs = 30000;
        int startGraceMs = 20000;
        int windowStartMs = 35000;
        int windowStartGraceMs = 25000;
    };

    explicit X11ScreenCapture(QObject* parent = nullptr);
    // A capture over other streams (a fake, in tests) with other time limits.
    X11ScreenCapture(std::shared_ptr<CaptureStreamFactory> factory, const Timeouts& timeouts,
                     QObject* parent = nullptr);
    // Stops a running capture (emitting captureStopped) and waits for every worker it started.
    ~X11ScreenCapture() override;

    bool start(int screenIndex, const QRect& region, QString layerId) override;
    bool startWindow(qint64 windowId, QString layerId) override;
    void stop() override;
    bool isCapturing() const override;

private slots:
    void onExclusionRegistryChanged();
    void refreshExclusionFilterIfNeeded();

private:
    class State;
    // Starts a worker that runs startLocked under the state's lock, waits for it with a
    // grace period, and reports what went wrong under failurePrefix; true once it runs.
    bool runBlockingStart(bool registerObserver, std::function<bool(QString*)> startLocked,
                          const QString& failurePrefix, const QString& timeoutReason, int waitMs, int graceMs);

    std::shared_ptr<State> m_state;
};
