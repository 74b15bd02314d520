#pragma once

#include <QString>

class LayerInfo;
class RecordMetadata;

// The canvas background a new project takes from the recorder's image layer: a plain colour,
// or a copy of the picture in the recording's assets folder.
class RecordingBackground
{
public:
    static constexpr int kColourBackground = 2;

    RecordingBackground() = delete;

    // Leaves the project's background as it was when the picture cannot be copied.
    static void apply(const LayerInfo& imageLayer, const QString& assetsDir, RecordMetadata* project);
    // "<layer file stem>.<suffix of the picture>", a name directly inside the assets folder.
    static QString copyFileName(const LayerInfo& imageLayer);
};
