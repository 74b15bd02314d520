#pragma once

#include <QImage>
#include <QObject>
#include <QRect>
#include <QString>

#include <chrono>
#include <optional>

class FrameData;

// A display or window capture. Implementations emit from their own thread: a receiver connected
// directly takes frames there, and none after stop() has returned.
class ScreenCapture : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString layerId READ layerId WRITE setLayerId NOTIFY layerIdChanged)
    Q_PROPERTY(int captureFps READ captureFps WRITE setCaptureFps NOTIFY captureFpsChanged)

public:
    static constexpr int kMinFps = 1;
    static constexpr int kMaxFps = 120;

    // Whether the desktop lets this program record the screen, as far as it has said so.
    enum class AccessState {
        NotDetermined,
        Granted,
        Denied,
    };

    // How the user picks a window to record on this desktop.
    enum class WindowPicking {
        Listed,         // the program lists the windows: startWindow with one's id
        DesktopChooser, // the desktop's own chooser picks one: startChosenWindow
        Unavailable,    // the desktop records no single window; windowPickingNote says why
        NotKnownYet,    // the desktop has not answered yet: ask again
    };

    explicit ScreenCapture(QObject* parent = nullptr);

    // The platform's display capture; the caller owns it through its parent.
    static ScreenCapture* create(QObject* parent);
    // One picture of the screen that Qt names screenName, as it is on screen now: premultiplied
    // ARGB32 in device pixels, opaque; null when there is no such screen. The GUI thread waits
    // for it.
    static QImage grabScreenOnce(const QString& screenName);
    // What the platform has said of access to the screen; never waits.
    static AccessState accessState();
    // How windows are picked here, and why not where they cannot be (English, for the
    // interface; empty where they can). Never wait.
    static WindowPicking windowPicking();
    static QString windowPickingNote();
    // Whether the program's own windows can be left out of the picture (else the bar and the
    // border must stay outside the recorded area).
    static bool leavesOwnWindowsOut();
    // Forgets what the desktop's chooser was told for that screen, or for the window: the next
    // start shows the chooser again ("choose again"). Nothing to forget where no chooser is.
    static void forgetDisplayChoice(const QString& screenName);
    static void forgetWindowChoice();

    QString layerId() const { return m_layerId; }
    void setLayerId(const QString& layerId);
    int captureFps() const { return m_captureFps; }
    void setCaptureFps(int fps);
    int screenIndex() const { return m_screenIndex; }
    void setScreenIndex(int screenIndex) { m_screenIndex = screenIndex; }
    // Frames are taken a whole number of frame intervals after origin from now on, so a
    // recording's frames lie on its own grid.
    void alignFrameGrid(std::chrono::steady_clock::time_point origin);
    std::optional<std::chrono::steady_clock::time_point> frameGridOrigin() const { return m_frameGridOrigin; }

    virtual bool start(int screenIndex, const QRect& region, QString layerId) = 0;
    virtual bool startWindow(qint64 windowId, QString layerId) = 0;
    // A window that the user picks in the desktop's own chooser (WindowPicking::DesktopChooser);
    // elsewhere it fails with captureFailed.
    virtual bool startChosenWindow(QString layerId);
    virtual void stop() = 0;
    virtual bool isCapturing() const = 0;
    virtual void setBorderVisible(bool visible);

signals:
    void frameCaptured(FrameData* frameData);
    void captureFailed(QString reason);
    void captureStopped();
    void layerIdChanged();
    void captureFpsChanged();
    void frameGridOriginChanged();

private:
    QString m_layerId;
    int m_captureFps = 30;
    int m_screenIndex = -1;
    std::optional<std::chrono::steady_clock::time_point> m_frameGridOrigin;
};
