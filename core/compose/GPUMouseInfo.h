#pragma once

#include <QtGlobal>

// One cursor for GPUCompositor::renderMouse; the cursor renderer fills every field.
struct GPUMouseInfo {
    float x = 0; // hot spot, canvas fractions
    float y = 0;
    float scale = 1;
    bool pressed = false;
    bool leftButton = true;
    bool visible = false;
    quint8 cursorType = 0; // cursor image kind
};
