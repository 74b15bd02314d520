/*
 * Ties the decoders, composer, renderer, playback and sound device into one engine, and forwards
 * each editor call to the part that serves it. The sound device drives playing: its requests go to
 * the playback object, whose hooks emit the position, ask the renderer for frames and seek the
 * video decoders. An edit reaches the other threads through publishEdit, so operations that follow
 * an edit call it before they act. init builds the parts in order of dependence, and uninit stops
 * the work before it frees what the work uses. A lost GPU device is answered by running both
 * again.
 */
#include "editing/Preview.h"

#include "compose/AudioDecoder.h"
#include "compose/ComposerConfig.h"
#include "compose/PeekVideoDecoder.h"
#include "compose/PlaybackVideoDecoder.h"
#include "compose/VideoComposer.h"
#include "editing/AudioPlayer.h"
#include "editing/PreviewEdit.h"
#include "editing/PreviewFrameRenderer.h"
#include "editing/PreviewPlayback.h"
#include "editing/PreviewSound.h"
#include "project/RecordMetadata.h"
#include "project/VideoClipListModel.h"

#include <QDebug>
#include <QDir>
#include <QJsonObject>

extern "C" {
#include <libavutil/mathematics.h>
}

namespace {
// Values of LayerSnapshot::layerType. Image layers get no decoder; screen layers supply the
// first-frame time and the crop frames.
constexpr int kScreenLayer = 0;
constexpr int kImageLayer = 2;
}

Preview::Preview(QObject* parent)
    : QObject(parent)
{
    // Queued signal connections can carry a Frame from the render threads to the GUI thread only
    // once its type is registered.
    qRegisterMetaType<Preview::Frame>("Preview::Frame");
}

Preview::~Preview()
{
    uninit();
}

// Before the first init an empty edit stands in, so the conversions below can dereference the
// result. uninit keeps m_playback, so they go on answering from the last edit published.
std::shared_ptr<const PreviewEdit> Preview::edit() const
{
    return m_playback ? m_playback->edit() : std::make_shared<PreviewEdit>();
}

void Preview::publishEdit()
{
    if (!m_playback || !m_config.metadata)
        return;
    // One edit reaches here several times (the setting's own update, then the redraw): the
    // project is copied once, and an unchanged project keeps the copy every thread shares.
    QJsonObject project = m_config.metadata->toJson();
    // A null m_composerProject forces a publish even when the JSON is equal; init relies on this
    // after making a new playback.
    if (m_composerProject && project == m_publishedProject)
        return;
    m_playback->setEdit(PreviewEdit::fromProject(*m_config.metadata));
    m_composerProject = copyForComposer(project);
    m_publishedProject = std::move(project);
    // During init there is no renderer yet, and the composer gets the copy through its first
    // config instead.
    if (!m_renderer)
        return;
    // The composer's copy is swapped while it draws nothing.
    m_renderer->withComposer([this](VideoComposer& composer) {
        ComposerConfig config = composer.config();
        config.metadata = m_composerProject;
        composer.setConfig(config);
    });
}

// Falls back to the project itself when no copy can be made, so the composer has metadata whenever
// m_config does.
QSharedPointer<RecordMetadata> Preview::copyForComposer(const QJsonObject& project) const
{
    if (const QSharedPointer<RecordMetadata> copy = PreviewEdit::copyOfProject(*m_config.metadata, project))
        return copy;
    qWarning() << "[Preview] 工程副本创建失败，合成器使用工程本身";
    return m_config.metadata;
}

void Preview::followSliceList()
{
    // init may run again with the same slice model. Without dropping the old connections, each
    // change would then call publishEdit once more per init.
    for (const QMetaObject::Connection& c : m_sliceConnections)
        disconnect(c);
    m_sliceConnections.clear();
    const QSharedPointer<VideoClipListModel> slices = m_config.metadata->videoClipListModel();
    if (!slices)
        return;
    const auto publish = [this] { publishEdit(); };
    m_sliceConnections << connect(slices.data(), &QAbstractItemModel::dataChanged, this, publish)
                       << connect(slices.data(), &QAbstractItemModel::rowsInserted, this, publish)
                       << connect(slices.data(), &QAbstractItemModel::rowsRemoved, this, publish)
                       << connect(slices.data(), &QAbstractItemModel::rowsMoved, this, publish)
                       << connect(slices.data(), &QAbstractItemModel::modelReset, this, publish)
                       << connect(slices.data(), &VideoClipListModel::clipSpeedChanged, this, publish);
}

// The playback comes first because publishEdit needs it to fill m_composerProject, which the
// composer's config then takes. On failure m_inited stays false, so the calls that check it do
// nothing.
bool Preview::init(const PreviewConfig& config)
{
    uninit();
    m_config = config;
    if (!m_config.metadata) {
        qCritical() << "[Preview] 合成器初始化失败";
        return false;
    }
    PreviewPlayback::Hooks hooks;
    hooks.positionChanged = [this](qint64 t) { emit realTimeChanged(t); };
    hooks.endReached = [this] { emit reachEndPause(); };
    // The playback is made before the renderer and outlives it, so this hook and seekVideo check
    // that a renderer exists.
    hooks.renderRequested = [this](qint64 s, qint64 t) {
        if (m_renderer)
            m_renderer->requestRender(s, t);
    };
    hooks.seekVideo = [this](qint64 s) {
        for (const LayerDecoderEntry& entry : m_playbackEntries)
            entry.playbackDecoder->seek(s);
        if (m_renderer)
            m_renderer->flushPlayback();
    };
    m_playback = std::make_unique<PreviewPlayback>(m_config.timeSource, hooks);
    m_composerProject.reset(); // the new playback and composer take the edit afresh
    publishEdit();
    followSliceList();

    m_composer = std::make_shared<VideoComposer>(nullptr);
    ComposerConfig composerConfig;
    composerConfig.metadata = m_composerProject;
    composerConfig.composeMode = m_config.composeMode;
    if (!m_composer->init(composerConfig)) {
        qCritical() << "[Preview] 合成器初始化失败";
        return false;
    }
    if (!initDecoders()) {
        qCritical() << "[Preview] 解码器初始化失败";
        return false;
    }
    // Channels, rate and sample format must equal those in initAudioPlayer, as the device asks for
    // samples in that layout. Either decoder may be null when its track is absent or cannot be
    // opened.
    m_sound = std::make_shared<PreviewSound>(m_systemAudioDecoder, m_microphoneDecoder, 2, 48000, AV_SAMPLE_FMT_S16);
    m_playback->setSound(m_sound);
    m_renderer = std::make_unique<PreviewFrameRenderer>(
        m_composer, m_playbackEntries, m_peekEntries, [this] { return edit(); },
        [this](Frame frame) { emit previewFrameReady(frame); },
        [this] {
            // Several reports of one loss queue a single recovery, because only the first turns
            // the flag from false to true. The queued call runs from this object's event loop,
            // after the reporting call has returned, so the renderer is not torn down from inside
            // its own callback.
            bool expected = false;
            if (!m_deviceLossPending.compare_exchange_strong(expected, true))
                return;
            qWarning() << "[Preview] 检测到 GPU 设备丢失，正在调度恢复...";
            QMetaObject::invokeMethod(this, &Preview::recoverFromDeviceLoss, Qt::QueuedConnection);
        });
    // The device can ask for sound as soon as it starts, and a request can lead to a render
    // request, so the sound and the renderer are already in place here.
    if (!initAudioPlayer()) {
        qCritical() << "[Preview] 音频播放器初始化失败";
        m_renderer.reset();
        return false;
    }
    m_renderer->start();
    m_inited = true;
    return true;
}

bool Preview::openVideoDecoder(VideoDecoder& decoder, const QString& path, const char* kind)
{
    DecoderConfig decoderConfig;
    decoderConfig.path = path;
    if (decoder.init(decoderConfig))
        return true;
    qCritical().noquote() << QStringLiteral("[Preview] 视频解码器(%1)初始化失败:").arg(QLatin1String(kind)) << path;
    return false;
}

// Fills two lists with the same layers in the same order, one for playing and one for single
// frames, so that each use has its own decoders and read position. A layer without a video path is
// skipped with a warning, while a video that fails to open fails the whole set-up.
bool Preview::initDecoders()
{
    const QList<LayerSnapshot> layers = m_config.metadata->initialLayers();
    const QMap<QString, QString> paths = m_config.metadata->layerVideoPaths();
    if (layers.isEmpty()) {
        qCritical() << "[Preview] 元数据无图层";
        return false;
    }
    const QDir assets(m_config.metadata->assetsDir());
    for (const LayerSnapshot& layer : layers) {
        if (layer.layerType == kImageLayer)
            continue;
        if (!paths.contains(layer.layerId)) {
            qWarning() << "[Preview] 找不到图层视频:" << layer.layerId;
            continue;
        }
        const QString path = QDir::isRelativePath(paths[layer.layerId]) ? assets.filePath(paths[layer.layerId])
                                                                          : paths[layer.layerId];
        // Each entry fills one decoder slot and leaves the other null, so code must use the slot
        // that belongs to its list.
        m_playbackEntries.append({layer.layerId, layer, path, std::make_shared<PlaybackVideoDecoder>(), nullptr});
        m_peekEntries.append({layer.layerId, layer, path, nullptr, std::make_shared<PeekVideoDecoder>()});
    }
    if (m_config.previewMode == 0) {
        for (const LayerDecoderEntry& entry : m_peekEntries)
            if (!openVideoDecoder(*entry.peekDecoder, entry.videoPath, "peek"))
                return false;
        // The cursor track starts with the screen video: the earliest first frame after 0.
        qint64 firstFrameMs = -1;
        for (const LayerDecoderEntry& entry : m_peekEntries) {
            if (entry.snapshot.layerType != kScreenLayer)
                continue;
            const DecodeFrame first = entry.peekDecoder->peekFrameByMs(0);
            if (!first.frame)
                continue;
            const AVRational base = entry.peekDecoder->videoStream() ? entry.peekDecoder->videoStream()->time_base
                                                                      : AVRational{1, 1000};
            // The pts counts ticks of the stream's time base: 3000 ticks of 1/90000 s become 33
            // ms. Without a stream the pts is taken as milliseconds already.
            const qint64 ms = av_rescale_q(first.pts, base, AVRational{1, 1000});
            if (ms > 0 && (firstFrameMs < 0 || ms < firstFrameMs))
                firstFrameMs = ms;
        }
        if (firstFrameMs > 0)
            m_composer->setMinFirstFramePtsMs(firstFrameMs);
    }
    for (const LayerDecoderEntry& entry : m_playbackEntries) {
        if (!openVideoDecoder(*entry.playbackDecoder, entry.videoPath, "playback"))
            return false;
        entry.playbackDecoder->start();
    }
    // The crop frames have a decoder of their own, so fetching one does not move the peek
    // decoders. It is opened in every preview mode, and with several screen layers the last one is
    // kept.
    for (const LayerDecoderEntry& entry : m_peekEntries) {
        if (entry.snapshot.layerType != kScreenLayer)
            continue;
        m_cropDecoder = std::make_shared<PeekVideoDecoder>();
        if (!openVideoDecoder(*m_cropDecoder, entry.videoPath, "crop"))
            return false;
        m_cropLayer = entry.snapshot;
    }
    // An empty path means the track does not exist and passes silently. A file that cannot be
    // opened gives a warning and null, so the preview still works without that sound.
    const auto openSound = [](const QString& path, const char* warning) -> std::shared_ptr<AudioDecoder> {
        if (path.isEmpty())
            return nullptr;
        auto decoder = std::make_shared<AudioDecoder>();
        if (!decoder->init(path)) {
            qWarning().noquote() << QString::fromUtf8(warning) << path;
            return nullptr;
        }
        decoder->start();
        return decoder;
    };
    m_systemAudioDecoder =
        openSound(m_config.metadata->audioPath(), "[Preview] 音频解码器初始化失败（可能音频文件为空或无音频流），跳过系统音频:");
    m_microphoneDecoder = openSound(m_config.metadata->microphonePath(),
                                    "[Preview] 麦克风解码器初始化失败（可能音频文件为空或无音频流），跳过麦克风音频:");
    return true;
}

bool Preview::initAudioPlayer()
{
    AudioPlayerConfig config;
    config.sampleFormat = AV_SAMPLE_FMT_S16;
    config.channels = 2;
    config.sampleRate = 48000;
    config.backend = m_config.audioBackend;
    config.callback = [this](void* output, unsigned frameCount) { onRequeseAudioData(output, frameCount); };
    m_player = std::make_unique<AudioPlayer>();
    // The device thread reads this plain pointer rather than m_player, because unique_ptr clears
    // itself before it destroys the player, while a last request may still be running.
    m_requestPlayer = m_player.get();
    if (!m_player->init(config)) {
        qCritical() << "[Preview] 音频播放器初始化失败";
        return false;
    }
    if (!m_player->start()) {
        qCritical() << "[Preview] 音频播放器启动失败";
        return false;
    }
    return true;
}

// May be called repeatedly, or before any init. The config, playback and composer stay, so the
// position, edit and output size can still be read afterwards.
void Preview::uninit()
{
    // The renderer is only stopped here and is destroyed after the player, since a sound request
    // still in progress can reach it through the renderRequested hook.
    if (m_renderer)
        m_renderer->stop();
    m_player.reset(); // no device request runs past this
    m_renderer.reset();
    if (m_playback)
        m_playback->setSound(nullptr);
    m_sound.reset();
    m_cropDecoder.reset();
    m_playbackEntries.clear();
    m_peekEntries.clear();
    m_systemAudioDecoder.reset();
    m_microphoneDecoder.reset();
    m_inited = false;
}

void Preview::recoverFromDeviceLoss()
{
    // Closed since the recovery was queued: nothing to make again.
    if (!m_inited) {
        m_deviceLossPending = false;
        return;
    }
    qWarning() << "[Preview] GPU 设备丢失恢复开始...";
    // The pause state and position are read now because init replaces the playback that holds
    // them.
    const bool paused = m_playback->isPause();
    const qint64 position = m_playback->timelinePosition();
    const PreviewConfig config = m_config;
    uninit();
    // Cleared after uninit, when the old renderer is gone, and before init, so that a loss
    // reported by the new renderer can queue another recovery.
    m_deviceLossPending = false;
    if (!init(config)) {
        qCritical() << "[Preview] GPU 设备丢失后重新初始化失败";
        return;
    }
    seekToFrameByMs(position);
    // Relies on a new playback being paused, so one toggle resumes it.
    if (!paused)
        togglePause();
    qWarning().noquote() << "[Preview] GPU 设备丢失恢复完成，已恢复到" << position << "ms";
}

void Preview::onRequeseAudioData(void* buffer, unsigned frameCount)
{
    // Only the device's own requests arrive here, so its player outlives the call.
    if (m_playback)
        m_playback->onRequeseAudioData(buffer, frameCount, m_requestPlayer ? m_requestPlayer->latencyMs() : 0);
}

void Preview::firstPeek()
{
    peekFrameByMs(0);
}

void Preview::peekFrameByMs(long long ms)
{
    if (m_inited)
        m_renderer->peekFrameByMs(ms);
}

void Preview::seekToFrameByMs(long long ms)
{
    if (!m_playback)
        return;
    // Published first, so that ms is read against the slices as they are now.
    publishEdit();
    if (m_inited)
        m_playback->seekToFrameByMs(ms);
}

void Preview::togglePause()
{
    if (!m_inited)
        return;
    publishEdit();
    m_playback->togglePause();
}

// An engine that is not set up counts as paused.
bool Preview::isPause() const
{
    return !m_inited || m_playback->isPause();
}

void Preview::speedChangeSeekSync()
{
    if (!m_inited)
        return;
    // The new speeds must reach the playback before it works out its position again.
    publishEdit();
    m_playback->speedChangeSeekSync();
}

// In these two conversions decode time is source time and real time is timeline time. Both can
// return -1, which callers must check before using the result as a position.
long long Preview::convertDecodeMsToRealMs(long long ms) const
{
    return edit()->timeline.sourceToTimeline(ms);
}

long long Preview::convertRealMsToDecodeMs(long long ms) const
{
    return edit()->timeline.timelineToSource(ms);
}

void Preview::selectCropFrame(long long ms)
{
    if (!m_inited || !m_cropDecoder)
        return;
    // Holding the pointer keeps this edit alive until the frame is made, even if another is
    // published meanwhile. With an empty timeline the source time is 0, so the crop frame is taken
    // from the start of the recording.
    const std::shared_ptr<const PreviewEdit> current = edit();
    if (current->timeline.isEmpty())
        qWarning() << "selectCropFrame, playbackClips is empty";
    emit cropFrameReady(m_renderer->cropFrame(*m_cropDecoder, m_cropLayer, current->timeline.fromTimeline(ms).sourceMs));
}

void Preview::refreshCurrentFrame()
{
    if (!m_inited)
        return;
    publishEdit();
    // While playing, no redraw is requested here, as the frames that follow are drawn from the
    // published edit.
    if (m_playback->isPause())
        m_renderer->refreshCurrentFrame();
}

// The composer reads its settings from the published copy, so reloading before publishing would
// bring back the old background. updateCursor and updateSubtitle keep the same order.
void Preview::updateBackground()
{
    publishEdit();
    if (m_inited)
        m_renderer->withComposer([](VideoComposer& composer) { composer.updateBackground(); });
}

void Preview::updateCursor()
{
    publishEdit();
    if (m_inited)
        m_renderer->withComposer([](VideoComposer& composer) { composer.updateCursor(); });
}

void Preview::updateSubtitle()
{
    publishEdit();
    if (m_inited)
        m_renderer->withComposer([](VideoComposer& composer) { composer.reloadSubtitleConfig(); });
}

// Call it after init has succeeded: the model goes straight to the composer and is not remembered
// here.
void Preview::setSubtitleListModel(SubtitleListModel* model)
{
    if (m_inited)
        m_renderer->withComposer([model](VideoComposer& composer) { composer.setSubtitleListModel(model); });
}

void Preview::updateCanvasSize()
{
    publishEdit();
    if (m_inited)
        m_renderer->updateCanvasSize();
}

// The invalid size (-1, -1) means that there is no project or composer yet.
QSize Preview::currentOutputSize() const
{
    if (!m_config.metadata || !m_composer)
        return QSize(-1, -1);
    return QSize(m_composer->config().width, m_composer->config().height);
}

bool Preview::isPreviewResolutionReduced() const
{
    return m_composer && m_composer->isPreviewResolutionReduced();
}

// Stills are served only while paused; otherwise the image is null, which callers must check. The
// camera-only variant follows the same rule.
QImage Preview::getCurrentFrameAsQImage(bool includeCamera)
{
    if (!m_inited || !m_playback->isPause())
        return QImage();
    return m_renderer->getCurrentFrameAsQImage(includeCamera);
}

QImage Preview::getCurrentFrameCameraOnlyAsQImage()
{
    if (!m_inited || !m_playback->isPause())
        return QImage();
    return m_renderer->getCurrentFrameCameraOnlyAsQImage();
}

QRectF Preview::getCameraLayerOutputSquareRectNorm()
{
    return m_inited ? m_renderer->getCameraLayerOutputSquareRectNorm() : QRectF();
}
