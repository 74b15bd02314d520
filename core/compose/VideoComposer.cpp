/*
 * Turns a recording project into composed pictures, singly for a preview or as a run that writes a
 * whole MP4 file. Both ways meet in composeFrameCore(), which draws background, layers, cursor and
 * captions in that order. Building a screen layer stores that screen's zoom, which camera layers
 * and the cursor then read, so the order matters. An export cuts the clips into frame ranges,
 * records frames on the calling thread and posts encoding and sound steps to one worker in
 * sequence. m_config carries the project and the full output size through it all.
 */
#include "compose/VideoComposer.h"

#include "compose/DecoderLayerFrameProvider.h"
#include "compose/CursorImagePaths.h"
#include "compose/ExternalLayerFrameProvider.h"
#include "compose/GPUCompositor.h"
#include "compose/GPUFrame.h"
#include "compose/GPUSubtitleInfo.h"
#include "compose/LayerPlacement.h"
#include "compose/ParallelCompositor.h"
#include "project/AtomicFileWriter.h"
#include "project/CameraClipListModel.h"
#include "project/RecordMetadata.h"
#include "project/VideoClipListModel.h"
#include "project/ZoomEvent.h"
#include "recording/MediaFileWriter.h"
#include "sources/BuiltinBackgrounds.h"
#include "subtitles/SubtitleFont.h"
#include "subtitles/SubtitleLayoutManager.h"
#include "subtitles/SubtitleListModel.h"

#include <QColor>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

int roundUpEven(int n)
{
    // Adds one and clears the lowest bit: 1079 becomes 1080 and 1080 stays. An invalid QSize side
    // of -1 becomes 0, so a test for a positive size still works on the result.
    return (n + 1) & ~1;
}

qint64 microsecondsSince(const QElapsedTimer& timer)
{
    return timer.nsecsElapsed() / 1000;
}

GPUSubtitleInfo::Color toCaptionColor(const QColor& color)
{
    return {float(color.redF()), float(color.greenF()), float(color.blueF()), float(color.alphaF())};
}

// A project names its media by absolute path or relative to its assets folder.
QString resolveAssetPath(const RecordMetadata& project, const QString& file)
{
    // An empty name counts as relative and would give the folder itself, so callers test for an
    // empty path first.
    return QFileInfo(file).isRelative() ? QDir(project.assetsDir()).filePath(file) : file;
}

} // namespace

VideoComposer::VideoComposer(QObject* parent)
    : QObject(parent)
{
    // Starts with an empty project instead of a null pointer. init() may still put a null one
    // here, which is why the methods test the pointer before use.
    m_config.metadata = QSharedPointer<RecordMetadata>::create();
}

VideoComposer::~VideoComposer()
{
    cleanup();
}

void VideoComposer::setError(const QString& text)
{
    // A later call replaces the text of an earlier one. failRun() sends whatever is stored here
    // with its signal, so a failing step has to set it before that.
    m_lastError = text;
    qWarning().noquote() << "[Compositor] 错误:" << text;
}

void VideoComposer::cleanup()
{
    // The worker uses the encoders and the file: it stops first.
    m_worker.stop();
    // m_activeCues may point at the list that m_ownedCues holds, so it is cleared before that list
    // goes.
    m_activeCues = nullptr;
    m_ownedCues.reset();
    m_subtitleRendererReady = false;
    m_animators.clear();
    m_zoomFactors.clear();
    m_zoomCenters.clear();
    m_cursor.cleanup();
    m_sound.cleanup();
    m_encoder.cleanup();
    m_decoders.cleanup();
    // m_parallel owns nothing: it is the same object as m_compositor under its own type, so the
    // two are dropped together. The cursor, encoder and decoders hold plain pointers to that
    // object and have been cleaned up above, before it is destroyed.
    m_parallel = nullptr;
    m_compositor.reset();
    // Closes without a trailer. After a finished export the file is already closed and m_output is
    // null, so this does nothing then.
    closeOutputFile(false);
}

// ---- set-up and preview services -------------------------------------------------------------

bool VideoComposer::init(const ComposerConfig& config)
{
    // The caption layout is made before the pipeline. Its measuring function needs a ready caption
    // renderer, so initSubtitleRenderer(), which initGPUPipeline() runs when captions are enabled,
    // installs that function later and gives the layout its final size and style.
    m_config = config;
    RecordMetadata* project = m_config.metadata.data();
    if (project) {
        const QSize canvas = project->canvasSize();
        // A project without a positive canvas size leaves the width and height of the given config
        // in force.
        if (canvas.width() > 0 && canvas.height() > 0) {
            m_config.width = roundUpEven(canvas.width());
            m_config.height = roundUpEven(canvas.height());
            qInfo().noquote() << "[Compositor] 画布尺寸" << canvas << "->" << m_config.width << "x" << m_config.height;
        }
        m_config.subtitle = project->subtitle();
    }
    if (m_config.subtitle.enabled && !m_config.subtitle.srtPath.isEmpty())
        createSubtitleLayout(QSize(m_config.width, m_config.height));
    if (!initGPUPipeline()) {
        qCritical() << "[Compositor] GPU 流水线初始化失败";
        return false;
    }
    m_compositionSize = QSize(m_config.width, m_config.height);
    // On a low-end GPU more than 1920 x 1080 pixels are composed at a smaller size: 2560 x 1440 is
    // reduced, exactly 1920 x 1080 is not. Just m_compositionSize changes; m_config keeps the full
    // size, which layer placement goes on using. If the resize fails, the full size stays.
    if (m_compositor->isLowEndGPU() && m_config.width * m_config.height > 1920 * 1080) {
        const QSize reduced = reducedPreviewSize(m_compositionSize);
        if (reduced != m_compositionSize && m_compositor->resize(reduced)) {
            qInfo().noquote() << "VideoComposer: 低端 GPU + 高分辨率，预览合成分辨率降至" << m_compositionSize << reduced;
            m_compositionSize = reduced;
            if (m_subtitleRendererReady) {
                // Cleared before the new attempt, so that if the renderer cannot be set up again,
                // frames are drawn without captions.
                m_subtitleRendererReady = false;
                initSubtitleRenderer();
            }
        }
    }
    m_decoders.setComposeMode(m_config.composeMode);
    m_decoders.setCompositor(m_compositor.get());
    if (m_subtitleLayout)
        m_subtitleLayout->setCanvasSize(m_compositionSize);
    if (project) {
        setUpCursor(project, m_compositionSize);
        // The result is not looked at: a project with no background to open still starts, and its
        // frames begin from the plain clear colour.
        updateBackground();
    }
    return true;
}

void VideoComposer::setUpCursor(RecordMetadata* project, QSize canvas)
{
    // Loads the pointer tracks and gives the cursor its starting values; padding, scale, click
    // effect and smoothing are read again at each drawn frame. With no tracks, composeFrameCore()
    // draws no cursor and the zoom aims at the centre. In an export this follows
    // openVideoSources(), because the time offsets are worked out from the decoders' sources.
    m_cursor.compositor = m_compositor.get();
    m_cursor.canvasSize = canvas;
    m_cursor.canvasPadding = project->canvasPadding();
    m_cursor.cursorScale = std::clamp(project->cursorScale(), 1.0f, 8.0f);
    m_cursor.clickEffectType = project->clickEffectType();
    m_cursor.loadMouseTrackData(project);
    if (!m_cursor.tracks.empty())
        m_cursor.calculateTimestampOffsets(m_decoders.sources(), project->initialLayers());
}

float VideoComposer::followSpeed(int screenAnimationStyle)
{
    // Focused settles on the pointer twice as fast as Smooth.
    return screenAnimationStyle == 0 ? 2.0f : 1.0f;
}

int VideoComposer::smoothingMs(int cursorAnimationStyle)
{
    // The values do not rise with the style number: 3 smooths less than 2. Style 1 and unlisted
    // numbers get 100 ms.
    switch (cursorAnimationStyle) {
    case 0:
        return 0;
    case 2:
        return 75;
    case 3:
        return 50;
    default:
        return 100;
    }
}

bool VideoComposer::updateCursor()
{
    const RecordMetadata* project = m_config.metadata.data();
    if (!project || !m_compositor) {
        qWarning() << "[Compositor] updateCursor: 未初始化";
        return false;
    }
    const QString folder = QStringLiteral(":/korvanta_core/src/resources/mouse/%1/").arg(project->cursorStyleId());
    // Gives an empty path for an image the style does not have, so the compositor gets no name of
    // a resource that does not exist.
    const auto file = [&folder](const char* name) {
        const QString path = folder + QLatin1String(name);
        return QFile::exists(path) ? path : QString();
    };
    CursorImagePaths paths;
    paths.cursorStyleId = project->cursorStyleId();
    paths.arrowPath = file("Arrow.png");
    paths.pointerPath = file("Pointer.png");
    paths.textPath = file("Text.png");
    paths.openHandPath = file("OpenHand.png");
    paths.closedHandPath = file("ClosedHand.png");
    paths.crossPath = file("Cross.png");
    paths.waitPath = file("Wait.png");
    paths.noPath = file("No.png");
    paths.helpPath = file("Help.png");
    paths.progressPath = file("Progress.png");
    paths.sizeNSPath = file("SizeNS.png");
    paths.sizeWEPath = file("SizeWE.png");
    paths.sizeNWSEPath = file("SizeNWSE.png");
    paths.sizeNESWPath = file("SizeNESW.png");
    paths.sizeAllPath = file("SizeAll.png");
    // The arrow is the one image a style must have; without it the compositor's cursor images are
    // left as they were. Other missing shapes just stay empty in paths.
    if (paths.arrowPath.isEmpty()) {
        qWarning().noquote() << "[Compositor] 光标样式路径无效:" << project->cursorStyleId();
        return false;
    }
    return m_compositor->setCursorImagesFromPaths(paths);
}

int VideoComposer::exportLanes()
{
    // One lane for every five hardware threads, from 1 to 4: 4 threads give 1, 16 give 3, 20 or
    // more give 4. The lower limit matters, since 0 would make initGPUPipeline() build a single
    // compositor and leave m_parallel null, which composeOneVideoFrame() needs.
    return std::clamp(QThread::idealThreadCount() / 5, 1, 4);
}

bool VideoComposer::initGPUPipeline(int lanes)
{
    // Replaces the current compositor. A positive lane count builds the parallel one for export;
    // otherwise a single one is made and m_parallel stays null. The decoders still hold the
    // pointer they were given before, so the caller must pass them the new one afterwards, as
    // init() and startCompose() do.
    const auto backend = m_config.composeMode == 1 ? GPUCompositor::Backend::Gpu : GPUCompositor::Backend::Cpu;
    m_parallel = nullptr;
    if (lanes > 0) {
        auto parallel = std::make_unique<ParallelCompositor>(backend, lanes);
        m_parallel = parallel.get();
        m_compositor = std::move(parallel);
    } else {
        m_compositor = GPUCompositor::create(backend);
    }
    if (!m_compositor) {
        qWarning() << "[Compositor] 无法创建 GPU 合成器";
        return false;
    }
    if (!m_compositor->initialize(QSize(m_config.width, m_config.height))) {
        qWarning() << "[Compositor] GPU 合成器初始化失败";
        // Drops the compositor that failed to start, so later null tests hold and startCompose()
        // can try again with the other back end.
        m_parallel = nullptr;
        m_compositor.reset();
        m_subtitleRendererReady = false;
        return false;
    }
    // A new compositor has no caption layer yet.
    m_subtitleRendererReady = false;
    m_compositor->setCursorBaseScale(m_config.cursorScale);
    if (m_config.metadata)
        updateCursor();
    // Neither the cursor images nor the caption renderer can fail the pipeline: their results are
    // ignored and composing goes on without them.
    if (m_config.subtitle.enabled)
        initSubtitleRenderer();
    qInfo() << "[Compositor] GPU 合成器就绪";
    return true;
}

bool VideoComposer::updateCanvasSize()
{
    RecordMetadata* project = m_config.metadata.data();
    if (!project || !project->canvasSize().isValid())
        return false;
    // The new size has to reach m_config, the compositor, the caption layout and the background.
    // The result is that of the background step, so it is also false for a project that has no
    // background to open.
    m_config.width = roundUpEven(project->canvasSize().width());
    m_config.height = roundUpEven(project->canvasSize().height());
    m_compositionSize = QSize(m_config.width, m_config.height);
    if (m_compositor && !m_compositor->resize(m_compositionSize))
        return false;
    if (m_subtitleLayout)
        m_subtitleLayout->setCanvasSize(m_compositionSize);
    // The resize dropped the compositor's caption layer.
    if (m_subtitleRendererReady) {
        m_subtitleRendererReady = false;
        initSubtitleRenderer();
    }
    return updateBackground();
}

void VideoComposer::createSubtitleLayout(QSize canvas)
{
    // May run before the caption renderer is ready. The last call then does nothing, and
    // initSubtitleRenderer() repeats it once the renderer exists.
    m_subtitleLayout = std::make_unique<SubtitleLayoutManager>();
    m_subtitleLayout->setCanvasSize(canvas);
    m_subtitleLayout->setStyleConfig(m_config.subtitle.style);
    m_subtitleLayout->setPositionConfig(m_config.subtitle.position);
    installSubtitleMeasure();
}

void VideoComposer::installSubtitleMeasure()
{
    // Needs both the layout and the renderer. Either may be made first, so the code that makes
    // each of them calls this, and the later call takes effect.
    if (!m_subtitleLayout || !m_subtitleRendererReady)
        return;
    // Measured by the compositor's own text drawing, so the box fits what it draws.
    m_subtitleLayout->setTextMeasureFunction([this](const QString& text, const QString& family, float size,
                                                    bool bold, bool italic, float maxWidth) {
        // The compositor is looked up at each call, not captured, so the function follows a
        // replaced compositor and gives a zero size once cleanup() has dropped it. The layout
        // itself outlives cleanup().
        return m_compositor ? m_compositor->measureSubtitleTextSize(text, family, size, bold, italic, maxWidth)
                            : QSizeF(0, 0);
    });
}

bool VideoComposer::initSubtitleRenderer()
{
    if (!m_compositor) {
        qWarning() << "[Compositor] GPU 未初始化，无法初始化字幕渲染器";
        return false;
    }
    // A reference, not a copy: the family and bold flag set below stay in m_config, where the
    // layout and renderSubtitleGPU() read them. A style with its own font file keeps its family
    // and weight.
    SubtitleStyleMetadata& style = m_config.subtitle.style;
    if (style.fontPath.isEmpty()) {
        // The built-in font is registered straight from the resources: no copy in a shared
        // temporary folder that someone else could have put a file of that name in.
        const QString family = SubtitleFont::family();
        if (family.isEmpty()) {
            qInfo() << "[Compositor] 使用系统默认字体";
        } else {
            qDebug().noquote() << "[Compositor] 使用内置字体:" << SubtitleFont::resourcePath();
            style.fontFamily = family;
            style.bold = true;
        }
    }
    if (!m_compositor->initSubtitleRenderer(style.fontPath)) {
        qWarning() << "[Compositor] 字幕渲染器初始化失败";
        return false;
    }
    m_subtitleRendererReady = true;
    if (m_subtitleLayout) {
        // Takes the compositor's real output size, which may be the reduced preview size, in place
        // of the one in m_config.
        const QSize output = m_compositor->outputSize();
        if (output.width() > 0 && output.height() > 0)
            m_subtitleLayout->setCanvasSize(output);
        m_subtitleLayout->setStyleConfig(style);
        installSubtitleMeasure();
    }
    return true;
}

bool VideoComposer::reloadSubtitleConfig()
{
    if (m_config.metadata)
        m_config.subtitle = m_config.metadata->subtitle();
    // Returns false for captions that are switched off, with the renderer and layout left in
    // place; composeFrameCore() reads the switch itself and stops drawing them.
    if (!m_config.subtitle.enabled) {
        qInfo() << "[Compositor] 字幕未启用";
        return false;
    }
    // Captions may have been off when the pipeline was built, and then no renderer was set up. It
    // is made here on first use.
    if (!m_subtitleRendererReady && !initSubtitleRenderer()) {
        qWarning() << "[Compositor] 字幕渲染器初始化失败";
        return false;
    }
    if (m_subtitleLayout) {
        m_subtitleLayout->setStyleConfig(m_config.subtitle.style);
        m_subtitleLayout->setPositionConfig(m_config.subtitle.position);
    } else {
        // Without a layout from init() or loadMetadata(), one is made at the compositor's output
        // size, or at the configured size when that is not positive.
        const QSize output = m_compositor ? m_compositor->outputSize() : QSize();
        createSubtitleLayout(output.width() > 0 && output.height() > 0 ? output
                                                                      : QSize(m_config.width, m_config.height));
        qInfo() << "[Compositor] 字幕布局管理器已创建";
    }
    qInfo() << "[Compositor] 字幕配置已重载";
    return true;
}

void VideoComposer::renderSubtitleGPU(qint64 sourceMs)
{
    // Draws nothing unless a cue list, a compositor with a caption renderer and a layout are all
    // present, or when no cue covers the moment. Cues are looked up by source time, so captions
    // keep to the recording's own clock when a clip is sped up.
    if (!m_activeCues || !m_compositor || !m_compositor->hasSubtitleRenderer() || !m_subtitleLayout)
        return;
    const QString text = m_activeCues->getSubtitleAt(sourceMs);
    if (text.isEmpty())
        return;
    const SubtitleStyleMetadata& style = m_config.subtitle.style;
    GPUSubtitleInfo info;
    info.text = text;
    // The box depends on the text, so the layout is asked again with the text of this frame before
    // anything is drawn.
    info.rect = m_subtitleLayout->updateText(text);
    info.fontFamily = style.fontFamily;
    info.fontSize = style.fontSize;
    info.bold = style.bold;
    info.italic = style.italic;
    info.textColor = toCaptionColor(style.textColor);
    info.outlineColor = toCaptionColor(style.outlineColor);
    info.backgroundColor = toCaptionColor(style.backgroundColor);
    info.outlineWidth = style.outlineWidth;
    info.showBackground = style.showBackground;
    info.backgroundPadding = style.backgroundPadding;
    info.backgroundCornerRadius = style.backgroundCornerRadius;
    info.alignment = style.alignment;
    m_compositor->renderSubtitle(info);
}

void VideoComposer::loadExportSubtitles()
{
    const SubtitleMetadata& subtitle = m_config.subtitle;
    if (!subtitle.enabled || subtitle.srtPath.isEmpty() || !m_config.metadata)
        return;
    const QString path = resolveAssetPath(*m_config.metadata, subtitle.srtPath);
    // The plain pointer is cleared before the list it may point at is replaced. It is set again
    // after a successful load; a file that cannot be read leaves it null, and the export goes on
    // without captions.
    m_activeCues = nullptr;
    m_ownedCues = std::make_unique<SubtitleListModel>();
    if (!m_ownedCues->loadFromSrtFile(path)) {
        qWarning().noquote() << "[Compositor] 字幕文件加载失败:" << path;
        m_ownedCues.reset();
        return;
    }
    m_activeCues = m_ownedCues.get();
    qInfo().noquote() << "[Compositor] 字幕加载" << m_ownedCues->count() << "条";
}

bool VideoComposer::openBackground(int width, int height)
{
    RecordMetadata* project = m_config.metadata.data();
    if (!project)
        return false;
    // Type 1 is a built-in picture found by its id, 2 a plain colour and 3 the user's own picture.
    // Other types and empty values return false without touching the decoders, so a background
    // opened earlier stays.
    const BackgroundMetadata background = project->background();
    if (background.type == 3 && !background.backgroundImagePath.isEmpty())
        return m_decoders.openBackgroundImageSource(background.backgroundImagePath, width, height);
    if (background.type == 1) {
        const QString path = builtinBackgroundResourcePathOfId(background.builtInImageId);
        if (path.isEmpty()) {
            qWarning().noquote() << "[Compositor] 未找到内置背景图 ID:" << background.builtInImageId;
            return false;
        }
        return m_decoders.openBackgroundImageSource(path, width, height);
    }
    if (background.type == 2 && !background.backgroundColor.isEmpty())
        return m_decoders.openBackgroundColorSource(background.backgroundColor, width, height);
    return false;
}

bool VideoComposer::updateBackground()
{
    // Uses the size really composed, so a reduced preview opens its background at the reduced size
    // too.
    return openBackground(m_compositionSize.width(), m_compositionSize.height());
}

GPUFrame* VideoComposer::composeOneFrame(qint64 sourceMs, qint64 timelineMs,
                                         const std::vector<std::shared_ptr<LayerComposeInfo>>& layers,
                                         bool motionBlur, bool layersOnly)
{
    if (!m_compositor)
        return nullptr;
    // Composes one preview frame from layers the caller already holds. With layersOnly,
    // background, shadows, cursor and captions are left out and the canvas starts fully
    // transparent.
    FrameComposeParams params;
    params.sourceMs = sourceMs;
    params.timelineMs = timelineMs;
    params.motionBlur = motionBlur;
    params.layersOnly = layersOnly;
    params.clearAlpha = layersOnly ? 0.0f : 0.5f;
    const float shadow = m_config.metadata ? m_config.metadata->layerShadow() : 0.0f;
    // The blur is a tenth of the project's shadow value, in canvas fractions: 0.4 gives 0.04, so
    // the shadow box reaches 0.04 beyond the layer on each side. exportParams() works out the same
    // numbers; change both together, or the export will not match the preview.
    if (!layersOnly && shadow > 0.001f) {
        params.shadowEnabled = true;
        params.shadowBlur = shadow * 0.1f;
        params.shadowOpacity = 0.5f;
    }
    ExternalLayerFrameProvider provider(layers);
    return composeFrameCore(params, provider).frame;
}

GPUFrame* VideoComposer::cropOneFrame(GPUFrame* frame, const LayerSnapshot& snapshot)
{
    if (!m_compositor)
        return nullptr;
    // Without a valid region the whole video is cropped. A QRect made from two points includes
    // both, hence the -1: 1920 x 1080 runs from (0, 0) to (1919, 1079).
    QRect region = snapshot.orginSourceRegion;
    if (!LayerPlacement::isRegionValid(region))
        region = QRect(QPoint(0, 0), QPoint(snapshot.videoSize.width() - 1, snapshot.videoSize.height() - 1));
    return m_compositor->cropFrame(frame, snapshot.videoSize, region);
}

bool VideoComposer::downloadFrameToQImage(GPUFrame* frame, QImage& image)
{
    return m_compositor && m_compositor->downloadFrameToQImage(frame, image);
}

QSize VideoComposer::reducedPreviewSize(QSize output)
{
    // Fits the output into 1920 x 1080 with its shape kept: 3440 x 1440 has the factor 0.558 and
    // gives 1920 x 804, the height going from 803 up to an even number. Both callers first check
    // for more than 1920 x 1080 pixels, so the factor is below 1 and no side is zero.
    const double k = std::min(1920.0 / output.width(), 1080.0 / output.height());
    const int w = std::clamp(roundUpEven(int(output.width() * k)), 2, 1920);
    const int h = std::clamp(roundUpEven(int(output.height() * k)), 2, 1080);
    return QSize(w, h);
}

bool VideoComposer::isCompositorDeviceLost() const
{
    return m_compositor && m_compositor->isDeviceLost();
}

bool VideoComposer::isPreviewResolutionReduced() const
{
    if (!m_compositor)
        return false;
    // Worked out afresh from the conditions that init() uses, on the full size in m_config. The
    // two have to stay in step.
    const QSize output(m_config.width, m_config.height);
    return m_compositor->isLowEndGPU() && output.width() * output.height() > 1920 * 1080
        && reducedPreviewSize(output) != output;
}

QRectF VideoComposer::getCameraLayerOutputSquareRect(const LayerSnapshot& snapshot, qint64 timeMs) const
{
    if (snapshot.layerType != 1)
        return {};
    // Takes the same steps as the camera branch of buildGPULayerInfo(), without the shrinking
    // under zoom, so the result is the camera's place at zoom 1. A negative time skips the clip
    // styles and uses the snapshot as given.
    LayerSnapshot styled = snapshot;
    const RecordMetadata* project = m_config.metadata.data();
    if (timeMs >= 0 && project)
        for (const CameraClip& clip : project->cameraClipListModel()->clips())
            if (clip.isActive() && clip.startMs() <= timeMs && timeMs < clip.endMs()) {
                clip.fillCameraLayerStyleParams(&styled);
                break;
            }
    return LayerPlacement::cameraSquare(styled.geometry, styled.cameraPosType, QSize(m_config.width, m_config.height));
}

// ---- one frame -----------------------------------------------------------------------------

VideoComposer::ComposeResult VideoComposer::composeFrameCore(const FrameComposeParams& params,
                                                             LayerFrameProvider& provider, bool endFrame)
{
    ComposeResult result;
    QElapsedTimer timer;
    timer.start();
    // Fetching is timed apart from drawing, because waiting for decoded pictures falls into this
    // call. The timer restarts before the drawing.
    const QList<LayerFrame> layers = provider.getLayerFrames(params.sourceMs);
    result.fetchUs = microsecondsSince(timer);
    timer.restart();
    const RecordMetadata* project = m_config.metadata.data();
    const qint64 mouseTimeMs = m_cursor.trackTimeFor(params.sourceMs);

    const BackgroundSourceInfo* background = m_decoders.background();
    // A plain colour is the clear colour: the same picture without sampling a whole canvas.
    const bool colourBackground = !params.layersOnly && background && background->color.isValid()
        && background->color.alpha() == 255;
    // Taken for fully opaque colours alone. A translucent one is drawn below as an ordinary layer,
    // if the decoders made a frame for it.
    if (colourBackground)
        m_compositor->beginFrame(background->color.redF(), background->color.greenF(), background->color.blueF(), 1.0f);
    else
        m_compositor->beginFrame(0, 0, 0, params.layersOnly ? 0.0f : params.clearAlpha);
    if (!params.layersOnly && !colourBackground && background && background->frame) {
        GPULayerInfo info;
        info.frame = background->frame.get();
        info.rect = QRectF(0, 0, 1, 1);
        info.zIndex = -1000;
        info.shadowOpacity = 0;
        m_compositor->composeLayer(info);
    }
    // Layers are drawn in the order the provider gives them. A screen that comes before the camera
    // has its zoom for this frame stored in time for the camera to shrink by it.
    for (const LayerFrame& layer : layers)
        if (layer.snapshot.isVisible && layer.frame)
            m_compositor->composeLayer(
                buildGPULayerInfo(layer.snapshot, layer.frame, mouseTimeMs, params.timelineMs, params));
    if (!params.layersOnly && project && project->renderMouse() && !m_cursor.tracks.empty()) {
        // Taken per frame like the screen's place, so the cursor stays on the screen picture
        // when the padding changes in the preview.
        m_cursor.canvasPadding = project->canvasPadding();
        m_cursor.cursorScale = std::clamp(project->cursorScale(), 1.0f, 8.0f);
        m_cursor.clickEffectType = project->clickEffectType();
        m_cursor.smoothingMs = smoothingMs(project->cursorAnimationStyle());
        // Comes after the layers because it reads the zoom factors and centres they have just
        // stored; drawn earlier, the cursor would follow the previous frame's zoom.
        m_cursor.renderMouseCursorGPU(params.sourceMs, provider.getVideoSourcesForMouse(), m_zoomFactors,
                                      m_zoomCenters);
    }
    // The switch is read from the project at every frame, so hiding captions shows at once.
    if (!params.layersOnly && m_subtitleRendererReady && m_activeCues && project && project->subtitle().enabled)
        renderSubtitleGPU(params.sourceMs);
    // An export passes false: the frame stays open for submitYuvFrame() to take over, and
    // result.frame is not set.
    if (endFrame)
        result.frame = m_compositor->endFrame();
    result.composeUs = microsecondsSince(timer);
    return result;
}

void VideoComposer::applyZoom(GPULayerInfo& info, int screenIndex, qint64 mouseTimeMs, qint64 timelineMs,
                              bool motionBlur)
{
    const RecordMetadata* project = m_config.metadata.data();
    // Each screen has its own animator, made at first use and kept from frame to frame until
    // cleanup().
    std::unique_ptr<ScreenZoomAnimator>& animator = m_animators[screenIndex];
    if (!animator)
        animator = std::make_unique<ScreenZoomAnimator>();
    if (project)
        animator->config.followSpeed = followSpeed(project->screenAnimationStyle());
    QPointF focus(0.5, 0.5);
    // The zoom aims at the pointer if the screen has a track and the position is finite and at
    // most a tenth outside the picture. 1.05 is accepted, while 1.2 or NaN falls back to the
    // centre.
    if (m_cursor.tracks.count(screenIndex)) {
        const QPointF p = m_cursor.getNormalizedMousePosition(screenIndex, mouseTimeMs);
        if (std::isfinite(p.x()) && std::isfinite(p.y()) && p.x() >= -0.1 && p.x() <= 1.1 && p.y() >= -0.1
            && p.y() <= 1.1)
            focus = p;
    }
    QList<ZoomEvent> events;
    if (project)
        for (const ZoomEvent& event : project->zoomEvents())
            if (event.isActive())
                events.append(event);
    // Two clocks meet here: the zoom events run on timeline time, while the pointer was looked up
    // at its place in the recording. In a clip played at double speed these move apart.
    ZoomAnimationResult zoom = animator->calculate(timelineMs, events, focus, focus);
    if (!ScreenZoomAnimator::isValidZoomAnimationResult(zoom)) {
        // An invalid result is replaced by the default one, and the animator is reset so that the
        // bad state does not carry into the next frame.
        zoom = ZoomAnimationResult{};
        animator->reset();
    }
    info.zoomFactor = zoom.zoom;
    info.zoomCenter = zoom.center;
    if (motionBlur) {
        info.blurAmount = zoom.blur;
        info.motionBlurDir = zoom.motionBlurDir;
        info.motionBlurAmount = zoom.motionBlurAmount;
    }
    // Stored for later readers in the same frame: camera layers shrink by the largest factor, and
    // the cursor is drawn with both values.
    m_zoomFactors[screenIndex] = zoom.zoom;
    m_zoomCenters[screenIndex] = zoom.center;
}

GPULayerInfo VideoComposer::buildGPULayerInfo(const LayerSnapshot& original, GPUFrame* frame, qint64 mouseTimeMs,
                                              qint64 timelineMs, const FrameComposeParams& params)
{
    GPULayerInfo info;
    // Works on a copy, because an active camera clip may overwrite the style, including the
    // position type and geometry used further down.
    LayerSnapshot snapshot = original;
    const RecordMetadata* project = m_config.metadata.data();
    const QSize canvas(m_config.width, m_config.height);
    const int w = frame ? frame->width : 0;
    const int h = frame ? frame->height : 0;
    const bool regionValid = LayerPlacement::isRegionValid(snapshot.sourceRegion);

    if (snapshot.layerType == 1 && project) {
        for (const CameraClip& clip : project->cameraClipListModel()->clips())
            if (clip.isActive() && clip.startMs() <= timelineMs && timelineMs < clip.endMs()) {
                clip.fillCameraLayerStyleParams(&snapshot);
                break;
            }
    }
    if (snapshot.layerType == 0) {
        // Must run before a camera layer of the same frame is built, as it stores the zoom that
        // the camera branch reads.
        applyZoom(info, snapshot.screenIndex, mouseTimeMs, timelineMs, params.motionBlur);
        const double contentW = regionValid ? snapshot.sourceRegion.width() : w;
        const double contentH = regionValid ? snapshot.sourceRegion.height() : h;
        // The aspect comes from the chosen region, or else from the whole frame. With neither size
        // known the snapshot's own geometry is used, which also avoids dividing by zero.
        if (contentW > 0 && contentH > 0) {
            info.rect = LayerPlacement::fitContent(contentW / contentH, canvas, project ? project->canvasPadding() : 0);
            info.cornerRectRatio = float(contentW / contentH);
        } else {
            info.rect = snapshot.geometry;
        }
    } else if (snapshot.layerType == 1) {
        info.rect = LayerPlacement::cameraSquare(snapshot.geometry, snapshot.cameraPosType, canvas);
        if (w > 0 && h > 0)
            info.sourceRegion = LayerPlacement::centredSquareSource(w, h);
        // Starts at 1, so a factor below 1 does not enlarge the camera. A square 0.2 wide at x 0.7
        // under zoom 2 becomes 0.1 wide; with an anchor of 1 across, x moves to 0.8 and the right
        // edge stays at 0.9.
        float largest = 1.0f;
        for (float factor : m_zoomFactors)
            largest = std::max(largest, factor);
        if (largest > 1.0f) {
            const QPointF anchor = LayerPlacement::cameraAnchor(snapshot.cameraPosType);
            const QSizeF size = info.rect.size();
            const QSizeF shrunk = size / largest;
            info.rect = QRectF(info.rect.x() + (size.width() - shrunk.width()) * anchor.x(),
                               info.rect.y() + (size.height() - shrunk.height()) * anchor.y(), shrunk.width(),
                               shrunk.height());
        }
        info.cornerRectRatio = 1.0f;
    } else {
        info.rect = snapshot.geometry;
    }
    info.frame = frame;
    info.opacity = float(snapshot.opacity);
    info.rotation = float(snapshot.rotation);
    info.zIndex = snapshot.zIndex;
    info.cornerRadius = snapshot.cornerRadius;
    info.visible = snapshot.isVisible;
    if (snapshot.layerType == 1)
        info.mirrorHorizontal = snapshot.cameraMirror;
    // Camera layers are left out because they already have their centred square, which this would
    // overwrite.
    if (snapshot.layerType != 1 && regionValid && w > 0 && h > 0)
        info.sourceRegion = LayerPlacement::regionSource(snapshot.sourceRegion, w, h);
    if (params.shadowEnabled && (snapshot.layerType == 0 || snapshot.layerType == 1)) {
        info.shadowEnabled = true;
        info.shadowOffsetX = params.shadowOffsetX;
        info.shadowOffsetY = params.shadowOffsetY;
        info.shadowBlur = params.shadowBlur;
        info.shadowOpacity = params.shadowOpacity;
    }
    return info;
}

FrameComposeParams VideoComposer::exportParams(qint64 sourceMs, qint64 timelineMs) const
{
    // Motion blur is always on in an export. layersOnly and clearAlpha keep their defaults, and
    // the shadow follows the rule in composeOneFrame().
    FrameComposeParams params;
    params.sourceMs = sourceMs;
    params.timelineMs = timelineMs;
    params.motionBlur = true;
    const float shadow = m_config.metadata ? m_config.metadata->layerShadow() : 0.0f;
    if (shadow > 0.001f) {
        params.shadowEnabled = true;
        params.shadowBlur = shadow * 0.1f;
        params.shadowOpacity = 0.5f;
    }
    return params;
}

// ---- export ---------------------------------------------------------------------------------

bool VideoComposer::loadMetadata(const QString& path)
{
    auto project = QSharedPointer<RecordMetadata>::create();
    if (!project->load(path)) {
        setError(QStringLiteral("无法加载元数据文件: %1").arg(path));
        return false;
    }
    // Replaced only after a successful load, so a file that cannot be read leaves the earlier
    // project in use.
    m_config.metadata = project;
    const QSize canvas = project->canvasSize();
    const int width = roundUpEven(canvas.width());
    const int height = roundUpEven(canvas.height());
    if (width > 0 && height > 0) {
        if (width != canvas.width() || height != canvas.height())
            qInfo().noquote() << "[Compositor] 画布对齐偶数" << canvas << "->" << width << "x" << height;
        m_config.width = width;
        m_config.height = height;
    }
    // Keeps the configured rate if the project has none, just as the size above stays for a canvas
    // without one.
    m_config.fps = project->frameRate() > 0 ? project->frameRate() : m_config.fps;
    m_config.subtitle = project->subtitle();
    if (m_config.subtitle.enabled && !m_config.subtitle.srtPath.isEmpty()) {
        qInfo().noquote() << "[Compositor] 字幕配置:" << m_config.subtitle.srtPath;
        createSubtitleLayout(QSize(m_config.width, m_config.height));
    }
    qInfo().noquote() << "[Compositor] 元数据已加载 会话:" << project->sessionId() << "画布:" << canvas
                      << "帧率:" << m_config.fps << "时长:" << project->duration() << "图层:"
                      << project->initialLayers().size();
    return true;
}

std::vector<EncodeSegment> VideoComposer::buildSegments(const RecordMetadata& project, int fps)
{
    std::vector<EncodeSegment> segments;
    // Starts at -1 so that the first range begins at frame 0. Both ends of a range are inclusive,
    // and the next one starts right after it.
    qint64 endFrame = -1;
    for (const VideoClip& clip : project.videoClipListModel()->clips()) {
        const double speed = clip.speed() > 0 ? clip.speed() : 1.0;
        EncodeSegment segment;
        // A clip from 1000 to 6000 ms at speed 2 lasts 2500 ms, which is 75 frames at 30 fps: 0 to
        // 74. Part frames round up, so 1010 ms gives 31. Clips without frames are skipped and
        // leave no gap, and a speed of zero or less counts as 1.
        segment.durationMs = qint64(double(clip.endMs() - clip.startMs()) / speed);
        const qint64 frames = qint64(std::ceil(fps * segment.durationMs / 1000.0));
        if (frames <= 0)
            continue;
        segment.startFrame = endFrame + 1;
        segment.endFrame = endFrame + frames;
        segment.speed = speed;
        segment.sourceStartMs = clip.startMs();
        segment.sourceEndMs = clip.endMs();
        endFrame = segment.endFrame;
        segments.push_back(segment);
    }
    return segments;
}

QString VideoComposer::resolveOutputPath(const QString& path, const QString& assetsDir, const QString& projectName)
{
    const QString fileName = QStringLiteral("%1.mp4").arg(projectName);
    if (path.isEmpty())
        return QDir(assetsDir).filePath(fileName);
    // A folder, or a name that does not exist and has no suffix, is taken as a folder for the
    // project's file name. An existing file without a suffix gets .mp4 added. Other paths stay as
    // given, even with another suffix, though the container written is MP4.
    const QFileInfo info(path);
    if (info.isDir() || (!info.exists() && info.suffix().isEmpty()))
        return QDir(path).filePath(fileName);
    if (info.exists() && info.suffix().isEmpty())
        return path + QStringLiteral(".mp4");
    return path;
}

bool VideoComposer::createOutputFile()
{
    // The streams must exist before the header is written, since the header describes them, and
    // the file must be open by then. On failure m_output is left for the caller's cleanup() to
    // free.
    const QByteArray path = m_config.outputPath.toUtf8();
    if (avformat_alloc_output_context2(&m_output, nullptr, "mp4", path.constData()) < 0 || !m_output) {
        setError(QStringLiteral("无法创建输出格式上下文"));
        return false;
    }
    m_encoder.width = m_config.width;
    m_encoder.height = m_config.height;
    m_encoder.fps = m_config.fps;
    m_encoder.bitRate = m_config.videoBitRate;
    m_encoder.quality = m_config.quality;
    m_encoder.outputPath = m_config.outputPath;
    m_encoder.useHardwareEncoder = m_config.composeMode == 1;
    m_encoder.compositor = m_compositor.get();
    m_encoder.formatContext = m_output;
    if (!m_encoder.initialize() || !m_encoder.createVideoStream()) {
        m_lastError = m_encoder.lastError();
        return false;
    }
    // Depends on the sound sources having been opened already; without one the file gets a video
    // stream alone.
    if (m_sound.hasAudioSource()) {
        m_sound.setOutputFormatContext(m_output);
        m_sound.createAudioStream(m_config.audioBitRate);
        m_sound.reset();
    }
    if (!(m_output->oformat->flags & AVFMT_NOFILE)) {
        if (avio_open(&m_output->pb, path.constData(), AVIO_FLAG_WRITE) < 0) {
            setError(QStringLiteral("无法打开输出文件: %1").arg(m_config.outputPath));
            return false;
        }
        // Records that the file handle was opened here, so closeOutputFile() closes it just in
        // that case.
        m_outputOpened = true;
    }
    if (avformat_write_header(m_output, nullptr) < 0) {
        setError(QStringLiteral("无法写入文件头"));
        return false;
    }
    qInfo().noquote() << "[Compositor] 输出文件已创建:" << m_config.outputPath;
    return true;
}

bool VideoComposer::closeOutputFile(bool writeTrailer)
{
    // With nothing open, a plain close succeeds, while a request for a trailer fails because there
    // is no file to finish.
    if (!m_output)
        return !writeTrailer;
    bool ok = true;
    if (writeTrailer) {
        // Has to come before the close, as it still writes through the handle; in an MP4 this step
        // completes the index that players need.
        const int result = av_write_trailer(m_output);
        if (result < 0) {
            setError(QStringLiteral("写入文件尾失败: %1").arg(MediaFileWriter::errorText(result)));
            ok = false;
        }
    }
    if (m_outputOpened) {
        const int result = avio_closep(&m_output->pb);
        // Closing flushes buffered data, so a full disk may show up here. It counts when the file
        // was meant to be complete, and it does not replace an earlier trailer error.
        if (result < 0 && ok && writeTrailer) {
            setError(QStringLiteral("关闭输出文件失败: %1").arg(MediaFileWriter::errorText(result)));
            ok = false;
        }
        m_outputOpened = false;
    }
    avformat_free_context(m_output);
    m_output = nullptr;
    return ok;
}

bool VideoComposer::failRun(const QString& path)
{
    qWarning().noquote() << "[Compositor] 合成失败 已耗时" << m_timer.elapsed() << "ms";
    // Closes the file before it is removed, because some platforms refuse to delete an open one.
    // m_lastError survives the cleanup and is sent below.
    cleanup();
    // A file that failed part-way is not a video anyone can use.
    QFile::remove(path);
    // Cleared before the signal, so a receiver may start the next run straight from its handler.
    m_composing = false;
    m_endSignalled = true;
    emit composingError(m_lastError);
    return false;
}

bool VideoComposer::startCompose()
{
    if (m_composing) {
        setError(QStringLiteral("合成已在进行中"));
        return false;
    }
    // Stays false on the early returns below and turns true where an end signal is sent, so the
    // two kinds of ending can be told apart. A call refused because a run is active does not reach
    // this line and leaves that run's flag alone.
    m_endSignalled = false;
    RecordMetadata* project = m_config.metadata.data();
    if (!project || project->sessionId().isEmpty()) {
        setError(QStringLiteral("未加载元数据"));
        return false;
    }
    // Noted before the next line fills in the path, after which the two cases could no longer be
    // told apart.
    const bool inProject = m_config.outputPath.isEmpty();
    m_config.outputPath = resolveOutputPath(m_config.outputPath, project->assetsDir(), project->projectName());
    const QString path = m_config.outputPath;
    // The default output is a fixed name in the project's folder: a link there is replaced.
    if (inProject && !AtomicFileWriter::dropLink(path)) {
        setError(QStringLiteral("无法创建输出文件"));
        return false;
    }
    m_composing = true;
    m_cancelRequested = false;
    m_progress = 0;
    m_currentFrame = 0;
    m_timer.start();
    m_fetchUs = m_composeUs = m_encodeUs = m_timedFrames = 0;

    const std::vector<EncodeSegment> segments = buildSegments(*project, m_config.fps);
    // Frame numbers start at 0, so a last frame of 104 means 105 frames. This is checked before
    // the pipeline is built, and a project without usable clips fails with nothing to undo.
    m_totalFrames = segments.empty() ? 0 : segments.back().endFrame + 1;
    if (m_totalFrames <= 0) {
        setError(QStringLiteral("无效的视频时长"));
        m_composing = false;
        return false;
    }
    qInfo().noquote() << "[Compositor] 开始合成 输出:" << path << m_config.width << "x" << m_config.height
                      << m_config.fps << "fps 帧数:" << m_totalFrames << "模式:"
                      << (m_config.composeMode == 1 ? "GPU" : "CPU");

    // Without a usable GPU the processor's compositor draws the same frames.
    if (initGPUPipeline(exportLanes())) {
        qInfo() << "[Compositor] GPU 流水线已启用";
    } else {
        qWarning() << "[Compositor] GPU 流水线失败，回退 CPU";
        // Changed in the config itself, because the decoders' mode and the choice of a hardware
        // encoder are read from it later.
        m_config.composeMode = 0;
        if (!initGPUPipeline(exportLanes())) {
            cleanup();
            setError(QStringLiteral("GPU 合成失败"));
            m_composing = false;
            return false;
        }
    }
    m_compositionSize = QSize(m_config.width, m_config.height);
    // The decoders get their mode and the new compositor before they open any source.
    m_decoders.setComposeMode(m_config.composeMode);
    m_decoders.setCompositor(m_compositor.get());
    if (!m_decoders.openVideoSources(project)) {
        cleanup();
        setError(QStringLiteral("没有可用的视频源"));
        m_composing = false;
        return false;
    }
    // The longest of the project's stated duration and the clips' source ends, so a clip that
    // reaches past the duration is still covered.
    qint64 recordingLengthMs = project->duration();
    for (const EncodeSegment& segment : segments)
        recordingLengthMs = std::max(recordingLengthMs, segment.sourceEndMs);
    m_sound.setRecordingLength(recordingLengthMs);
    // Muted tracks are not opened at all. This has to precede createOutputFile(), which adds a
    // sound stream only when there is a source.
    if (!project->audioPath().isEmpty() && !project->muteSystemAudio())
        m_sound.openSystemSource(resolveAssetPath(*project, project->audioPath()));
    if (!project->microphonePath().isEmpty() && !project->muteMicrophone())
        m_sound.openMicrophoneSource(resolveAssetPath(*project, project->microphonePath()));
    openBackground(m_config.width, m_config.height);
    if (!createOutputFile()) {
        setError(QStringLiteral("无法创建输出文件"));
        cleanup();
        QFile::remove(path);
        m_composing = false;
        return false;
    }

    // Comes after openVideoSources(), whose sources are needed for the pointer's time offsets.
    if (project->renderMouse())
        setUpCursor(project, QSize(m_config.width, m_config.height));
    loadExportSubtitles();

    DecoderLayerFrameProvider provider(&m_decoders);
    // Started once the header is written, because its tasks write into that file. From here the
    // picture and sound steps are posted to it and run in their posted order.
    m_worker.start();
    qInfo() << "[Compositor] GPU 合成开始";
    for (const EncodeSegment& segment : segments) {
        if (m_cancelRequested)
            break;
        if (!composeSegment(segment, provider))
            return failRun(path);
    }
    // A cancelled run is not an error: it has its own signal, and m_lastError is not set here.
    if (m_cancelRequested) {
        qInfo().noquote() << "[Compositor] 合成已取消 已耗时" << m_timer.elapsed() << "ms";
        cleanup();
        m_composing = false;
        m_endSignalled = true;
        emit composingCancelled();
        return false;
    }
    // The worker has to finish first, since the flushes below use the same encoder, sound
    // processor and file as its tasks. They write out what is still held back, and the trailer may
    // follow only after both.
    if (!m_worker.finish()) {
        m_lastError = m_worker.error();
        return failRun(path);
    }
    if (!m_encoder.flush()) {
        m_lastError = m_encoder.lastError();
        return failRun(path);
    }
    if (!m_sound.flush()) {
        m_lastError = m_sound.lastError();
        return failRun(path);
    }
    if (!closeOutputFile(true))
        return failRun(path);
    const qint64 elapsed = m_timer.elapsed();
    // 125000 ms is logged as 2 minutes and 5 seconds.
    qInfo().noquote() << "[Compositor] 合成完成 输出:" << path << "帧数:" << m_totalFrames << "耗时:"
                      << elapsed / 60000 << "分" << (elapsed / 1000) % 60 << "秒" << "平均"
                      << QString::number(double(elapsed) / m_totalFrames, 'f', 2) << "ms/帧";
    cleanup();
    m_composing = false;
    m_endSignalled = true;
    emit composingFinished(path);
    return true;
}

bool VideoComposer::composeSegment(const EncodeSegment& segment, LayerFrameProvider& provider)
{
    const int fps = m_config.fps;
    qInfo().noquote() << "[Compositor] 开始合成片段 GPU 帧索引范围:" << segment.startFrame << "-" << segment.endFrame
                      << " 时间范围(s):" << segment.startFrame / double(fps) << (segment.endFrame + 1) / double(fps)
                      << " 速度:" << segment.speed;
    const bool withSound = m_sound.hasStream();
    // The sound is told where the piece starts in the recording and where it lands in the output:
    // start frame 75 at 30 fps is 2500 ms. The segment is copied into the step, which runs later
    // on the worker.
    if (withSound && !postSound([segment, fps](AudioProcessor2& sound) {
            sound.beginSegment(segment.sourceStartMs, segment.startFrame * 1000 / fps, segment.sourceEndMs,
                               segment.speed);
        }))
        return false;
    for (qint64 c = segment.startFrame; c <= segment.endFrame && !m_cancelRequested; ++c) {
        const qint64 k = c - segment.startFrame; // from 0: the slice's first frame is its start
        // Source time advances by the speed: from 1000 ms at speed 2 and 30 fps, frame 15 of the
        // clip shows 2000 ms. Both times are worked out from the frame number, not added up, so
        // rounding does not build up over a long clip.
        const qint64 sourceMs = segment.sourceStartMs + qint64(k * 1000.0 / fps * segment.speed);
        const qint64 timelineMs = c * 1000 / fps;
        if (!composeOneVideoFrame(c, sourceMs, timelineMs, provider)) {
            qWarning() << "[Compositor] GPU 合成帧失败，帧索引:" << c;
            return false;
        }
        if (withSound) {
            const qint64 done = k + 1;
            // Sound goes out in steps of one output second, with the rest at the last frame. For
            // 75 frames at 30 fps and speed 2, frames 30 and 60 each ask for 2000 ms of source and
            // the last for 1000, together the clip's 5000 ms.
            qint64 soundMs = -1;
            if (done % fps == 0)
                soundMs = qint64(segment.speed * 1000);
            else if (c == segment.endFrame)
                soundMs = qint64(segment.speed * ((done % fps) * 1000 / fps));
            if (soundMs >= 0 && !postSound([soundMs, speed = segment.speed](AudioProcessor2& sound) {
                    sound.processOnce(soundMs, speed);
                }))
                return false;
        }
        m_currentFrame = c;
        // Counts frames handed on, which the worker may still have to encode. The signal goes out
        // after every 30th frame and after the last one.
        m_progress = double(c + 1) / double(m_totalFrames);
        if ((c + 1) % 30 == 0 || c + 1 == m_totalFrames)
            emit progressUpdated(m_progress, c + 1, m_totalFrames);
    }
    if (withSound && !m_cancelRequested)
        return postSound([](AudioProcessor2& sound) { sound.endSegment(); });
    return true;
}

bool VideoComposer::postToWorker(EncodeWorker::Task task)
{
    if (m_worker.post(std::move(task)))
        return true;
    // The worker's own message is taken over, so that failRun() reports what went wrong there and
    // not just that posting failed.
    m_lastError = m_worker.error();
    return false;
}

bool VideoComposer::postSound(std::function<void(AudioProcessor2&)> step)
{
    // Sound steps return nothing, so the write state is checked after each and turned into the
    // task's result. The step runs after this call may have returned, hence the captures by value
    // in the callers.
    return postToWorker([this, step = std::move(step)](QString& error) {
        step(m_sound);
        if (!m_sound.writeFailed())
            return true;
        error = m_sound.lastError();
        return false;
    });
}

bool VideoComposer::composeOneVideoFrame(qint64 frameIndex, qint64 sourceMs, qint64 timelineMs,
                                         LayerFrameProvider& provider)
{
    // The frame is recorded here and drawn, with its YUV pass, on the next free compositor;
    // the worker encodes the frames in their order as they become ready.
    const ComposeResult composed = composeFrameCore(exportParams(sourceMs, timelineMs), provider, false);
    QElapsedTimer timer;
    timer.start();
    const PixelBufferRef yuv = m_encoder.acquireYuvBuffer();
    if (!yuv) {
        setError(QStringLiteral("GPU 帧无法转换为 YUV"));
        return false;
    }
    // Needs the parallel compositor, so the pipeline must have been built with at least one lane.
    const std::shared_future<bool> drawn = m_parallel->submitYuvFrame(yuv);
    if (!postToWorker([this, yuv, drawn, frameIndex](QString& error) {
            // The waiting is done on the worker, which leaves this thread free to record the next
            // frame while this one is still being drawn. A shared_future is used because the
            // lambda can hold a copy of it.
            if (!drawn.get()) {
                error = QStringLiteral("GPU 合成失败");
                return false;
            }
            if (m_encoder.encodeYuvFrame(yuv.get(), frameIndex))
                return true;
            error = m_encoder.lastError();
            return false;
        }))
        return false;
    m_fetchUs += composed.fetchUs;
    m_composeUs += composed.composeUs;
    // Covers getting the buffer, submitting and posting on this thread; the encoding itself runs
    // on the worker and is not measured here.
    m_encodeUs += microsecondsSince(timer);
    if (++m_timedFrames == 30) {
        // The sums cover 30 frames: 120000 microseconds are shown as 4.00 ms a frame. The counters
        // then start again, so each line describes just its own 30 frames.
        const auto ms = [](qint64 us) { return QString::number(us / 30.0 / 1000.0, 'f', 2); };
        qDebug().noquote() << "[Compositor]" << " 解码器 = " << m_decoders.getDecoderStr() << " 编码器 = "
                           << m_encoder.encoderKind() << " 平均(ms) 解码=" << ms(m_fetchUs) << " 合成="
                           << ms(m_composeUs) << " 下载=" << ms(0) << " 编码=" << ms(m_encodeUs);
        m_fetchUs = m_composeUs = m_encodeUs = m_timedFrames = 0;
    }
    return true;
}
