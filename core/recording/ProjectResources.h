#pragma once

#include <QString>

// True when the project file reads as a project and every file it names is there: the layer
// videos, mouse tracks, sound tracks, thumbnail, background picture, subtitles and their font.
// Empty paths and paths into the program's resources count as present. Only reads the disk.
bool projectResourcesExist(const QString& projectFilePath);
