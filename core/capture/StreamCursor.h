#pragma once

#include <QImage>
#include <QPoint>
#include <QtGlobal>

// The pointer as a screen-cast stream reports it, for the mouse tracker where the window system
// tells nothing of it (a Wayland desktop, where the portal sends the cursor beside the picture).
// The capture writes, the tracker reads; callable from any thread.
class StreamCursor
{
public:
    enum class Source {
        WindowSystem,   // the window system tells position and shape; the picture has no cursor
        StreamMetadata, // the stream sends position and shape beside a picture without cursor
        InPicture,      // the cursor is drawn into the picture and nothing tells where it is
    };

    struct State
    {
        bool known = false;   // a stream has reported the pointer since it started
        bool visible = false; // over the recorded area and shown
        QPoint position;      // the hot spot, in Qt's logical desktop coordinates
        quint64 shapeSerial = 0;
        qint64 reportedAtMs = 0; // ms since the epoch
    };

    struct Shape
    {
        quint64 serial = 0; // changes whenever the picture does; 0: no shape yet
        QImage image;       // ARGB32, premultiplied, in device pixels
        QPoint hotspot;     // in the image's pixels
    };

    StreamCursor() = delete;

    static Source source();
    static void setSource(Source source);

    static State current();
    static void report(const State& state);
    static Shape shape();
    // Takes a new picture; its serial is the next one and is returned.
    static quint64 reportShape(const QImage& image, const QPoint& hotspot);

    // Back to what no stream has reported (the window system's, nothing known).
    static void reset();
};
