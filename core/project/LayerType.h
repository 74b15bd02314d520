#pragma once

#include <QMetaType>

// The kind of a recording-canvas layer. The codes are stored in project files.
enum LayerType {
    LayerType_Screen = 0, // a whole screen, a rectangle of one screen, or one window's rectangle
    LayerType_Camera = 1,
    LayerType_Image = 2, // the background: built-in image, custom image or plain colour
};

Q_DECLARE_METATYPE(LayerType)
