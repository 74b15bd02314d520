#pragma once

#include <QQuickWindow>
#include <QRectF>
#include <QRegion>

class QQuickRenderControl;
class QTimer;

// A window over a screen whose mouse input is limited to a ring and a few rectangles, so
// that clicks elsewhere reach the windows below. Mask changes are gathered for 100 ms and
// applied once, from the latest state.
class CHolderWindow : public QQuickWindow
{
    Q_OBJECT

public:
    static constexpr int kRebuildDelayMs = 100;

    explicit CHolderWindow(QWindow* parent = nullptr);
    explicit CHolderWindow(QQuickRenderControl* renderControl);

    QSize size() const override;

    Q_INVOKABLE void setBorderMask(const QRectF& rect, double width);
    Q_INVOKABLE void setCenterMask(const QRectF& rect, bool visible);
    Q_INVOKABLE void setInfoMask(const QRectF& rect, bool visible);
    Q_INVOKABLE void setConfirmMask(const QRectF& rect, bool visible);
    Q_INVOKABLE void clearMask();

    // The region the last rebuild gave the window, in window-local logical coordinates.
    QRegion inputRegion() const { return m_inputRegion; }
    int rebuildCount() const { return m_rebuildCount; }

private:
    void init();
    void scheduleRebuild();
    void rebuildMask();
    void setExtraRect(QRectF& slot, const QRectF& rect, bool visible);

    QRectF m_borderRect;
    double m_borderWidth = 0;
    QRectF m_centerRect;
    QRectF m_infoRect;
    QRectF m_confirmRect;
    bool m_pending = false;
    bool m_wholeWindow = false;
    QTimer* m_timer = nullptr;
    QRegion m_inputRegion;
    int m_rebuildCount = 0;
};
