#pragma once

#include "capture/WindowInfo.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QTimer;

// Polls for the window under the mouse pointer and publishes it as hoveredWindowInfo.
class WindowHoverTracker : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(WindowInfo* hoveredWindowInfo READ hoveredWindowInfo NOTIFY hoveredWindowInfoChanged)
    Q_PROPERTY(bool isEnabled READ isEnabled NOTIFY isEnabledChanged)

public:
    explicit WindowHoverTracker(QObject* parent = nullptr);
    ~WindowHoverTracker() override;

    WindowInfo* hoveredWindowInfo() const { return m_hoveredWindowInfo; }
    bool isEnabled() const { return m_isEnabled; }

    // A second start while tracking keeps the interval it runs with.
    void startTracking(int intervalMs);
    void stopTracking();
    // The platform lookup: a new record the caller takes over, or null.
    WindowInfo* getWindowInfoAtCursor();

signals:
    void hoveredWindowInfoChanged();
    void isEnabledChanged();

public slots:
    void updateHoveredWindowInfo();

private:
    void releaseHoveredWindow();

    QTimer* m_timer = nullptr;
    WindowInfo* m_hoveredWindowInfo = nullptr;
    bool m_isEnabled = false;
};
