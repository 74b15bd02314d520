#pragma once

#include <QString>

// The files shipped in "<application folder>/../Resources/": the icon font, the interface fonts
// of "OkuFonts/" and the external image resources. Each program calls initFont() and then
// initResource() right after creating its QML engine; every file is optional.
QString resourcesFolderPath();
void initFont();
void initResource();
