#pragma once

#include <QDateTime>
#include <QString>

class LayerListModel;

// The display name a new project gets from what its first screen layer records.
class RecordingProjectName
{
public:
    RecordingProjectName() = delete;

    // "Full Screen T", "Window <name> T" or "Custom T" after the first screen layer, else
    // "Recording T"; T is the start time as yyyy-MM-dd-HH-mm-ss.
    static QString make(const LayerListModel* layers, const QDateTime& startTime);
};
