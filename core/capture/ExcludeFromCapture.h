#pragma once

#include <QQuickItem>

class QQuickWindow;

// Placed anywhere inside a window's QML, keeps that window out of display captures while the
// item lives, is enabled and sits in the window. "--no-exclude-from-capture" on the command
// line turns every such item off.
class ExcludeFromCapture : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    // Our own switch, not the item's inherited (and inheritable) enabled state: a disabled
    // parent must not bring the window back into the recording.
    Q_PROPERTY(bool enabled READ isExclusionEnabled WRITE setExclusionEnabled NOTIFY enabledChanged)

public:
    static constexpr int kFirstAttemptDelayMs = 200;
    static constexpr int kRetryDelayMs = 300;
    static constexpr int kMaxRetries = 5;

    explicit ExcludeFromCapture(QQuickItem* parent = nullptr);
    ~ExcludeFromCapture() override;

    bool isExclusionEnabled() const { return m_enabled; }
    void setExclusionEnabled(bool enabled);

    quint32 registeredWindowId() const { return m_registeredWindowId; }
    int retryCount() const { return m_retryCount; }

signals:
    void enabledChanged();

private:
    void onWindowChanged(QQuickWindow* window);
    void applyExcludeFromCapture();
    void clearRegisteredWindow(bool resetRetryCount);
    static bool switchedOffByArguments();

    bool m_enabled = true;
    quint32 m_registeredWindowId = 0;
    int m_retryCount = 0;
};
