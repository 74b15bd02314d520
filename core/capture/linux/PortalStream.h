#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QtGlobal>

#include <optional>

// One stream a screen-cast portal session started, as the PipeWire capture needs it.
struct PortalStream {
    int pipewireFd = -1;        // from OpenPipeWireRemote; the stream takes it over
    quint32 nodeId = 0;
    std::optional<QPoint> position; // the portal's, in compositor logical coordinates
    std::optional<QSize> size;      // the portal's
    int sourceType = 1;             // 1 monitor, 2 window
    bool cursorAsMetadata = false;  // cursor_mode 4 was granted (else embedded)
    QRect desktopGeometry;          // the Qt (Xwayland) logical rectangle the stream maps to
    qreal devicePixelRatio = 1.0;
};
