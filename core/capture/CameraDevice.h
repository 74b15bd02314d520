#pragma once

#include <QList>
#include <QSize>
#include <QString>

// A camera as its device back-end finds it, with the picture formats it offers in its own order.
struct CameraDevice
{
    struct RateRange
    {
        double minFps = 0;
        double maxFps = 0;
        bool contains(double fps) const { return minFps <= fps && fps <= maxFps; }
    };

    struct Format
    {
        QSize size;
        QList<RateRange> rates;
        // What the back-end asks the device for (a pixel format or codec name); may be empty.
        QString pixelFormat;
    };

    QString uniqueId;
    QString name;
    // Where the back-end opens it (a device node, a filter graph, ...).
    QString address;
    // A loopback device: software writes its pictures, so it is a virtual camera.
    bool isLoopback = false;
    QList<Format> formats;
};
