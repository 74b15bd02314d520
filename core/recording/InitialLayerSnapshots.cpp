/*
 * Copies the state of each canvas layer into a LayerSnapshot and adds it to the recording's
 * project, so the project holds the layers as they stood at that moment. record() walks the list,
 * create() fills one snapshot, and screenCaptureMode() classifies it when it is a screen layer.
 */
#include "recording/InitialLayerSnapshots.h"

#include "sources/LayerListModel.h"
#include "project/RecordMetadata.h"

#include <QDebug>

void InitialLayerSnapshots::record(const LayerListModel* layers, RecordMetadata* project)
{
    if (!layers || !project)
        return;
    const QList<LayerInfo*> rows = layers->layers();
    for (const LayerInfo* layer : rows) {
        if (layer)
            project->addInitialLayer(create(*layer));
    }
    // The number logged is the row count of the list, null rows included, so it can exceed the
    // snapshots added.
    qDebug() << "[Session] 初始图层" << rows.size() << "个";
}

LayerSnapshot InitialLayerSnapshots::create(const LayerInfo& layer)
{
    LayerSnapshot snapshot;
    snapshot.layerId = layer.layerId();
    snapshot.layerName = layer.layerName();
    snapshot.layerType = int(layer.layerType());
    snapshot.geometry = layer.geometry();
    snapshot.anchor = layer.anchor();
    snapshot.rotation = layer.rotation();
    snapshot.opacity = layer.opacity();
    snapshot.zIndex = layer.zIndex();
    snapshot.isVisible = layer.isVisible();
    snapshot.cornerRadius = layer.cornerRadius();
    snapshot.screenIndex = layer.screenIndex();
    snapshot.cameraIndex = layer.cameraIndex();
    snapshot.videoSize = layer.videoSize();
    // Nothing is cropped yet: the region recorded is the region shown.
    snapshot.sourceRegion = layer.sourceRegion();
    snapshot.orginSourceRegion = layer.sourceRegion();
    if (layer.layerType() == LayerType_Screen) {
        // Set for screen layers only; other types keep the default of LayerSnapshot.
        snapshot.screenCaptureMode = screenCaptureMode(layer);
        qDebug() << "[Session] 屏幕模式:" << snapshot.screenCaptureMode << "区域:" << layer.sourceRegion()
                 << layer.windowName();
    }
    return snapshot;
}

int InitialLayerSnapshots::screenCaptureMode(const LayerInfo& layer)
{
    // The region is tested first, so a layer with a window name but no valid region still counts
    // as the whole display.
    if (!layer.sourceRegion().isValid())
        return 0;
    return layer.windowName().isEmpty() ? 1 : 2;
}
