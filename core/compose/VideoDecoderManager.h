#pragma once

#include "capture/PixelBufferPool.h"
#include "compose/BackgroundSourceInfo.h"
#include "compose/VideoSourceInfo.h"

#include <QString>

#include <map>
#include <memory>
#include <vector>

class GPUCompositor;
class RecordMetadata;
struct AVFrame;

// The decoder set of one composer: the recorded video of every screen and camera layer,
// decoded forward in step with the export's source time, one picture per layer; and the
// canvas background. Decoding is done in software. On the compositor path a decoded YUV
// picture goes into a pooled I420 buffer that the compositor reads as it is, without an RGB
// conversion; the software composition path gets RGBA images.
class VideoDecoderManager
{
public:
    VideoDecoderManager() = default;
    ~VideoDecoderManager();
    VideoDecoderManager(const VideoDecoderManager&) = delete;
    VideoDecoderManager& operator=(const VideoDecoderManager&) = delete;

    void setComposeMode(int mode) { m_composeMode = mode; }
    int composeMode() const { return m_composeMode; }
    void setCompositor(GPUCompositor* compositor) { m_compositor = compositor; }

    void cleanup();
    // One source per screen or camera layer whose file opens; true when at least one did.
    bool openVideoSources(RecordMetadata* project);
    bool openBackgroundImageSource(const QString& path, int width, int height);
    bool openBackgroundColorSource(const QString& colour, int width, int height);
    // Brings the source to source time ms (forward only) and leaves the picture in its
    // gpuFrame (compositor path) or image (software path).
    bool readLayerGPUFrame(VideoSourceInfo& source, qint64 ms);
    bool readLayerFrame(VideoSourceInfo& source, qint64 ms);
    QString getDecoderStr() const;

    const std::vector<std::unique_ptr<VideoSourceInfo>>& sources() const { return m_sources; }
    BackgroundSourceInfo* background() const { return m_background.get(); }

private:
    std::unique_ptr<VideoSourceInfo> openSource(const QString& layerId, const QString& path,
                                                const LayerSnapshot& snapshot);
    void probeFirstFrame(VideoSourceInfo& source);
    // Decodes until a frame at or after the target (or the file's end); the newest frame is
    // left in decodedFrame.
    void decodeTo(VideoSourceInfo& source, qint64 ms);
    bool toGPUFrame(VideoSourceInfo& source);
    bool toImage(VideoSourceInfo& source);
    void closeSource(VideoSourceInfo& source);
    bool setBackground(std::unique_ptr<BackgroundSourceInfo> background, const QImage& image,
                       const char* gpuFailure);

    int m_composeMode = 1;
    GPUCompositor* m_compositor = nullptr;
    std::vector<std::unique_ptr<VideoSourceInfo>> m_sources;
    struct DecodeState
    {
        // The export's compositors may still hold the pictures of the frames queued for them.
        std::unique_ptr<PixelBufferPool> pool{std::make_unique<PixelBufferPool>(12)};
        bool drained = false; // the end of the file was sent to the decoder
        bool pending = false; // decodedFrame holds a picture not yet handed out
    };
    std::map<const VideoSourceInfo*, DecodeState> m_states;
    std::unique_ptr<BackgroundSourceInfo> m_background;
};
