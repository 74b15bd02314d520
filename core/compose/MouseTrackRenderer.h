#pragma once

#include "compose/VideoSourceInfo.h"
#include "project/LayerSnapshot.h"
#include "project/MouseTrackData.h"

#include <QImage>
#include <QList>
#include <QMap>
#include <QPointF>
#include <QSize>

#include <map>
#include <memory>
#include <vector>

class GPUCompositor;
class RecordMetadata;

// Draws the recorded pointer back over the composed video: loads the project's mouse tracks,
// aligns track time with video time, smooths the motion, places the pointer on the screen
// layer as drawn (zoom included) and draws it through the compositor or with QPainter.
class MouseTrackRenderer
{
public:
    struct Click {
        qint16 x = 0;
        qint16 y = 0;
        qint64 t = 0;
    };
    using Sources = std::vector<std::unique_ptr<VideoSourceInfo>>;

    ~MouseTrackRenderer();

    GPUCompositor* compositor = nullptr;
    QSize canvasSize{1920, 1080};
    int canvasPadding = 0;
    int smoothingMs = 0;
    float cursorScale = 3.0f;
    int clickEffectType = 0;
    std::map<int, std::unique_ptr<MouseTrack::MouseTrackData>> tracks;
    QMap<int, QList<Click>> clicks;
    qint64 trackStartMs = 0;
    qint64 videoStartMs = 0;
    // The project's picture shows the cursor already: the tracks only guide the zoom.
    bool cursorInPicture = false;

    bool loadMouseTrackData(RecordMetadata* project);
    void calculateTimestampOffsets(const Sources& sources, const QList<LayerSnapshot>& layers);
    // Source time to track time.
    qint64 trackTimeFor(qint64 sourceTimeMs) const;

    static MouseTrack::MouseTrackPoint interpolateMousePosition(const MouseTrack::MouseTrackData* track, qint64 t);
    static MouseTrack::MouseTrackPoint interpolateMousePositionSmooth(const MouseTrack::MouseTrackData* track,
                                                                      qint64 t, int windowMs);
    // The pointer on that screen at track time t, as fractions; (0.5, 0.5) when unknown.
    QPointF getNormalizedMousePosition(int screenIndex, qint64 t) const;

    void renderMouseCursorGPU(qint64 sourceTimeMs, const Sources& sources,
                              const QMap<int, float>& zoomFactors,
                              const QMap<int, QPointF>& zoomCenters);
    void renderMouseCursor(QImage& image, qint64 sourceTimeMs, const Sources& sources);
    void cleanup();

    // Where a screen's layer lies on the canvas (fractions): origin and size.
    struct LayerPlacement {
        QPointF origin;
        QPointF size;
    };
    LayerPlacement screenLayerPlacement(const LayerSnapshot& layer, int contentWidth,
                                        int contentHeight) const;
    // The point inside the layer's content (fractions); outside 0..1 is not drawn.
    static QPointF pointInLayer(const LayerSnapshot& layer, double x, double y, int trackWidth,
                                int trackHeight);

private:
    static const VideoSourceInfo* firstSourceOfScreen(const Sources& sources, int screenIndex);
};
