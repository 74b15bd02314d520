#pragma once

#include <QtGlobal>

// The arguments of one composed frame.
struct FrameComposeParams {
    qint64 sourceMs = 0; // which layer frames, cursor position and subtitle cue
    qint64 timelineMs = 0; // which camera clip and zoom events apply
    bool motionBlur = false;
    float clearAlpha = 0;
    bool layersOnly = false; // no background, cursor, subtitle or shadow; transparent clear
    bool shadowEnabled = false;
    float shadowOffsetX = 0;
    float shadowOffsetY = 0;
    float shadowBlur = 0;
    float shadowOpacity = 0;
};
