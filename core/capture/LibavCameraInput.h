#pragma once

#include <QList>
#include <QPair>
#include <QString>

// What libavdevice opens for a camera: an input format ("video4linux2", "lavfi", ...), the
// address it reads and its options.
struct LibavCameraInput
{
    QString formatName;
    QString url;
    QList<QPair<QString, QString>> options;
    // Reads return at once when no picture is ready, so a stop never waits on the device.
    bool nonBlocking = false;
};
