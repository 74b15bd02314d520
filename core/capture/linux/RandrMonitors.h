#pragma once

#include <QList>
#include <QRect>
#include <QString>

#include <optional>

class XcbConnection;

// The RandR monitors of the X screen: the rectangles that Qt reports as screens, under the
// same names (QScreen::name()).
class RandrMonitors
{
public:
    struct Monitor
    {
        QString name;
        QRect rect;
    };

    // Empty when the server has no RandR 1.5 monitors.
    static QList<Monitor> list(XcbConnection& connection);
    // The rectangle of the monitor named name. With no monitors at all (no RandR), the whole
    // root window stands for the one display.
    static std::optional<QRect> find(XcbConnection& connection, const QString& name);
};
