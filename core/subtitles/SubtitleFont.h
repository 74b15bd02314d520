#pragma once

#include <QString>

// The caption font, compiled into the core library's resources and registered with the font
// database straight from there (never copied out to a file).
class SubtitleFont
{
public:
    SubtitleFont() = delete;

    static QString resourcePath();
    // Registers the font once per process; its family, or empty when it could not be loaded.
    static QString family();
};
