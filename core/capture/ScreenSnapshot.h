#pragma once

#include <QList>
#include <QRect>
#include <QString>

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
};
