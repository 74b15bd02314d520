#pragma once

#include "ImageDifference.h"
#include "WaylandSession.h"

#include <QDebug>
#include <QImage>
#include <QObject>
#include <QPainter>
#include <QQuickWindow>
#include <QRect>
#include <QString>

// The Wayland desktop's outputs as the recorder's QML tests see them: their places, grim's
// screenshots, and how much of a window's own picture the output shows where the window is. Nothing is available outside the Wayland desktop's session.
class WaylandOutputs : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    Q_INVOKABLE bool available() const { return m_session.available(); }
    Q_INVOKABLE QRect geometry(const QString& output) const { return m_session.outputGeometry(output); }
    Q_INVOKABLE int chooserCalls() const { return m_session.chooserCalls(); }

    // grim's picture of the output, saved there; false when grim failed.
    Q_INVOKABLE bool save(const QString& output, const QString& path) const
    {
        const QImage shot = m_session.screenshot(output);
        return !shot.isNull() && shot.save(path);
    }

    // The share of the window's own pixels that differ by more than a few levels from what the
    // output shows under it; -1 when the window does not lie on that output whole or grim failed.
    Q_INVOKABLE double windowDifference(const QString& output, QQuickWindow* window) const
    {
        const QRect place = m_session.outputGeometry(output);
        if (!window || place.isEmpty() || !place.contains(window->geometry())) {
            qWarning() << "[Test] the window" << (window ? window->geometry() : QRect()) << "is not on" << output << place;
            return -1;
        }
        const QImage shot = m_session.screenshot(output);
        const QImage own = window->grabWindow().scaled(window->size());
        if (shot.isNull() || own.isNull()) {
            qWarning() << "[Test] no picture: grim's" << shot.size() << "the window's" << own.size();
            return -1;
        }
        const QImage under = shot.copy(QRect(window->position() - place.topLeft(), window->size()));
        // Composited as the compositor does: the window's see-through parts (rounded corners,
        // shadows) show the desktop.
        QImage expected = under;
        QPainter painter(&expected);
        painter.drawImage(0, 0, own);
        painter.end();
        const ImageDifference difference = ImageDifference::compare(under, expected, QRect(), 8);
        return difference.comparedPixels ? double(difference.differingPixels) / difference.comparedPixels : -1;
    }

private:
    WaylandSession m_session;
};
