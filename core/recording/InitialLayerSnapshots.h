#pragma once

#include "project/LayerSnapshot.h"

class LayerInfo;
class LayerListModel;
class RecordMetadata;

// The layers of the canvas as they stand when a recording starts, kept in its project.
class InitialLayerSnapshots
{
public:
    InitialLayerSnapshots() = delete;

    // One snapshot per layer of the list, in row order; null rows are skipped.
    static void record(const LayerListModel* layers, RecordMetadata* project);
    static LayerSnapshot create(const LayerInfo& layer);
    // What a screen layer records: 0 the whole display (its region is not a valid
    // rectangle), 1 a region of it, 2 one window (a region and a window name).
    static int screenCaptureMode(const LayerInfo& layer);
};
