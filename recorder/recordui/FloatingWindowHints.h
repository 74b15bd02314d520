#pragma once

#include <QPointer>
#include <QQuickItem>

class QQuickWindow;

// Placed in a floating window of the recorder that stays on top (the bar, its border, the picking
// windows, the countdown, the camera preview), keeps that window out of the taskbar and the pager
// and on every desktop through the platform bridge (gNativeEvent). Asked as soon as the window
// has its native window, before it is first mapped (a window manager reads the hints then), and
// again each time it is shown.
class FloatingWindowHints : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit FloatingWindowHints(QQuickItem* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch(QQuickWindow* window);
    void apply();

    QPointer<QQuickWindow> m_window;
};
