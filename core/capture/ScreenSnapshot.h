#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

// What a capture needs to know of one of Qt's screens, copied on the GUI thread so that
// capture threads never read Qt's live screen list.
struct ScreenSnapshot
{
    QString name;
    QRect geometry;
    qreal devicePixelRatio = 1.0;

    // Qt's screens in Qt's order. Call on the GUI thread.
    static QList<ScreenSnapshot> current();
    static QList<QRect> geometries(const QList<ScreenSnapshot>& screens);
    // The screen a display stream shows, from where and how large the desktop says the stream
    // is (in the compositor's coordinates: Qt's times the screen's ratio): the screen at that
    // place; without a place, the preferred screen when it has that size, else the first that
    // has; without either, the preferred one. -1 when none fits.
    static int indexOfStream(const QList<ScreenSnapshot>& screens, const std::optional<QPoint>& position,
                             const std::optional<QSize>& size, int preferred);
};
