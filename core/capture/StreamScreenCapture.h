#pragma once

#include "capture/ScreenCapture.h"

#include <functional>
#include <memory>

class CaptureStreamFactory;
struct DisplayStreamRequest;

// A screen capture over the streams of a CaptureStreamFactory: a display (the Qt screen, found
// by its name) or a single window, delivered as PixelFrameData frames from the stream's own
// thread. Starting blocks the caller while a worker brings the stream up, with a time limit and
// a grace period after it; a running display stream can be brought up again from a new request
// without the capture stopping. A platform's capture adds its factory, texts and hooks.
class StreamScreenCapture : public ScreenCapture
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

    // What the capture says in its log lines and failure texts.
    struct Texts
    {
        QString logTag;            // begins every log line, "[Screen][X11]"
        QString streamStopped;     // a stream that ended and said nothing
        QString streamError;       // %1: what the stream said when it ended
        QString windowUnavailable; // %1: the window id
        QString rebuilt;           // a display stream brought up again
        QString rebuildFailed;     // followed by the failure text
    };

    StreamScreenCapture(std::shared_ptr<CaptureStreamFactory> factory, const Timeouts& timeouts, const Texts& texts,
                        QObject* parent = nullptr);
    // Stops a running capture (emitting captureStopped) and waits for every worker it started.
    ~StreamScreenCapture() override;

    bool start(int screenIndex, const QRect& region, QString layerId) override;
    bool startWindow(qint64 windowId, QString layerId) override;
    void stop() override;
    bool isCapturing() const override;

protected:
    // What the destructor does; a subclass with hooks calls it first in its own destructor, so
    // that no worker calls a hook of an object half gone. Idempotent.
    void shutDown();
    // A window stream whose window the platform lets the user choose (a request without id):
    // the frames' place and the screen come from the stream.
    bool startWindowChosenByPlatform(QString layerId);
    // Brings a running display stream up again, soon, on a worker, from a new request; requests
    // that come meanwhile fold into one. Call on the object's thread.
    void requestDisplayRebuild();

    // Hooks, run on a worker with the capture's lock held.
    // Fills in what the platform adds to a display request.
    virtual void completeDisplayRequest(DisplayStreamRequest& request);
    // A capture has come up (display or window) and runs until captureEnded.
    virtual void captureBegan(bool display);
    virtual void captureEnded();

private:
    class State;
    void rebuildIfPending();
    // Starts a worker that runs startLocked under the state's lock, waits for it with a
    // grace period, and reports what went wrong under failurePrefix; true once it runs.
    bool runBlockingStart(bool display, std::function<bool(QString*)> startLocked, const QString& failurePrefix,
                          const QString& timeoutReason, int waitMs, int graceMs);
    bool runWindowStart(std::function<bool(QString*)> startLocked, const QString& failurePrefix);

    std::shared_ptr<State> m_state;
};
