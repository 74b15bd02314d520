#pragma once

#include <cstddef>

// The procedural cursor ring's block (std140).
struct CursorUniforms {
    float position[2] = {};
    float scale = 0;
    float isPressed = 0;
    float color[4] = {};
};

static_assert(sizeof(CursorUniforms) == 32);
static_assert(offsetof(CursorUniforms, color) == 16);
