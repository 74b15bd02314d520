/*
 * Ties one project's metadata, preview, subtitles, export and history together behind a facade for
 * the view. openProject builds them in dependency order, and closeProject drops them so that
 * holders of raw pointers go before what they point to. m_open turns true only once metadata and
 * preview both stand, and many calls do nothing without it. A changed setting or cue reaches
 * onPropertyChanged, which asks the preview for the current frame again; composed frames come back
 * through onGotPreviewFrame and onGotCropFrame, are wrapped as FrameData and leave as signals.
 */
#include "editing/KorvantaEditor.h"

#include "capture/PixelFrameData.h"
#include "compose/ExportController.h"
#include "compose/GPUFrame.h"
#include "editing/EditMetadata.h"
#include "editing/PreviewConfig.h"
#include "project/HistoryListModel.h"
#include "project/RecordMetadata.h"
#include "project/VideoClipListModel.h"
#include "recording/ProjectResources.h"
#include "subtitles/SubtitleGenerator.h"
#include "subtitles/SubtitleListModel.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QJSEngine>
#include <QMetaMethod>
#include <QSysInfo>

namespace {

// Encodes the image in memory, so QML can show it by URL without a temporary file. A null image,
// or one that fails to encode, gives an empty string.
QString pngDataUrl(const QImage& image)
{
    if (image.isNull())
        return QString();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG", -1))
        return QString();
    return QStringLiteral("data:image/png;base64,%1").arg(QString::fromLatin1(bytes.toBase64()));
}

// Media a project names outside its own folder still open (projects may be moved by hand),
// but they are worth a line in the log.
void logMediaOutsideProject(const RecordMetadata& project, const QString& projectPath)
{
    // The trailing slash keeps a sibling folder from passing as the project: /a/proj/ is no prefix
    // of /a/proj2/x.mp4. Canonical paths on both sides also resolve symbolic links and "..".
    const QString root = QFileInfo(projectPath).absoluteDir().canonicalPath() + QLatin1Char('/');
    const QDir assets(project.assetsDir());
    QStringList paths = project.layerVideoPaths().values();
    paths << project.audioPath() << project.microphonePath();
    for (const QString& path : std::as_const(paths)) {
        if (path.isEmpty())
            continue;
        // An absolute path passes through filePath unchanged; a relative one is taken from the
        // assets folder. A missing file has an empty canonical path, so it is logged as well.
        const QString canonical = QFileInfo(assets.filePath(path)).canonicalFilePath();
        if (!canonical.startsWith(root))
            qWarning().noquote() << "[Editor] 媒体文件不在项目目录内:" << path;
    }
}

// QML takes ownership of a parentless QObject that an invokable returns, and its garbage collector
// could then delete what the shared pointer still holds. Marking the object as C++ owned before
// handing it out prevents that; null passes through.
template <typename T>
T* ownedByCpp(const QSharedPointer<T>& object)
{
    if (object)
        QJSEngine::setObjectOwnership(object.data(), QJSEngine::CppOwnership);
    return object.data();
}

} // namespace

KorvantaEditor::KorvantaEditor(QObject* parent)
    : QObject(parent)
{
    // The build is the last dotted part of the kernel version: "10.0.22631" gives "22631".
    // Splitting an empty version gives one empty part, which is logged as "unknown".
    const QStringList kernelParts = QSysInfo::kernelVersion().split(QLatin1Char('.'));
    const QString build = kernelParts.isEmpty() || kernelParts.last().isEmpty() ? QStringLiteral("unknown")
                                                                                : kernelParts.last();
    qInfo().noquote() << "[Editor] 初始化，系统版本:" << QSysInfo::prettyProductName() << "| kernel:"
                      << QSysInfo::kernelType() << QSysInfo::kernelVersion() << "| productVersion:"
                      << QSysInfo::productVersion() << "| build:" << build;
}

KorvantaEditor::~KorvantaEditor()
{
    // Does nothing when no project is open, so the model that a failed load may have left is
    // dropped separately below.
    closeProject();
    m_project.reset();
}

// Does not test m_open: initMetadata emits projectNameChanged before the project counts as open,
// and a listener reading the property then must already get the new name.
QString KorvantaEditor::projectName() const
{
    return m_project ? m_project->projectName() : QString();
}

// Without an open project this reads as paused, so the view needs no third state.
bool KorvantaEditor::pause() const
{
    return m_open && m_preview ? m_preview->isPause() : true;
}

// Looks at the preview and not at m_open, because initPreview announces the value before
// openProject sets the flag.
bool KorvantaEditor::previewResolutionReduced() const
{
    return m_preview ? m_preview->isPreviewResolutionReduced() : false;
}

void KorvantaEditor::bindEditMetadata(EditMetadata* editMetadata)
{
    // Without this, binding a second object would leave the first one still triggering refreshes,
    // and binding the same one twice would run each slot twice. Passing null just unbinds.
    if (m_editMetadata)
        disconnect(m_editMetadata, nullptr, this, nullptr);
    m_editMetadata = editMetadata;
    if (!editMetadata)
        return;
    connect(editMetadata, &EditMetadata::requestRefreshFrame, this, &KorvantaEditor::onPropertyChanged);
    connect(editMetadata, &EditMetadata::projectNameChanged, this, &KorvantaEditor::onEditProjectNameChanged);
}

void KorvantaEditor::onEditProjectNameChanged()
{
    // The history entry is found by the metadata path. That path stays set after a close, so it is
    // the missing history model that stops a rename then.
    if (m_historyListModel && !m_metadataPath.isEmpty() && m_editMetadata)
        m_historyListModel->updateProjectName(m_metadataPath, m_editMetadata->projectName());
}

RecordMetadata* KorvantaEditor::openProjectMetadata() const
{
    return m_open ? m_project.data() : nullptr;
}

void KorvantaEditor::updateCanvasSize()
{
    if (m_open && m_preview)
        m_preview->updateCanvasSize();
}

void KorvantaEditor::updateBackground()
{
    if (m_open && m_preview)
        m_preview->updateBackground();
}

void KorvantaEditor::updateCursor()
{
    if (m_open && m_preview)
        m_preview->updateCursor();
}

void KorvantaEditor::updateSubtitle()
{
    if (m_open && m_preview)
        m_preview->updateSubtitle();
}

bool KorvantaEditor::initMetadata(const QString& metadataPath)
{
    if (metadataPath.isEmpty()) {
        qCritical() << "[Editor] 元数据路径为空";
        return false;
    }
    if (!QFileInfo::exists(metadataPath)) {
        qCritical().noquote() << "[Editor] 元数据文件不存在:" << metadataPath;
        return false;
    }
    m_project = QSharedPointer<RecordMetadata>::create();
    if (!m_project->load(metadataPath)) {
        qCritical().noquote() << "[Editor] 元数据加载失败:" << metadataPath;
        return false;
    }
    emit projectNameChanged();
    return true;
}

bool KorvantaEditor::initPreview()
{
    m_preview = QSharedPointer<Preview>::create();
    PreviewConfig config;
    // The preview config shares ownership of the model with this class.
    config.metadata = m_project;
    if (!m_preview->init(config)) {
        // Dropped at once, so the null checks on m_preview elsewhere do not meet a preview that
        // failed to start.
        m_preview.reset();
        qCritical() << "[Editor] 预览初始化失败";
        return false;
    }
    const bool reduced = m_preview->isPreviewResolutionReduced();
    if (reduced)
        qInfo() << "[Editor] 低端 GPU 检测：预览分辨率已降低";
    emit previewResolutionReducedChanged(reduced);
    return true;
}

// Returns false, leaving m_open false, if a project is already open, its resources are missing, or
// the metadata or preview fails. The steps build on each other: the preview needs the loaded
// model, and the subtitles need both.
bool KorvantaEditor::openProject(const QString& metadataPath)
{
    if (m_open) {
        qWarning() << "[Editor] 项目已打开";
        return false;
    }
    if (!projectResourcesExist(metadataPath)) {
        qCritical().noquote() << "[Editor] 项目资源不存在:" << metadataPath;
        return false;
    }
    if (!initMetadata(metadataPath))
        return false;
    m_metadataPath = metadataPath;
    logMediaOutsideProject(*m_project, metadataPath);
    if (!initPreview())
        return false;

    initSubtitles();
    if (const QSharedPointer<VideoClipListModel> slices = m_project->videoClipListModel())
        connect(slices.data(), &VideoClipListModel::clipSpeedChanged, this, &KorvantaEditor::onVideoClipSpeedChanged);
    // Connected before firstPeek below, so the first frame finds its receiver.
    connect(m_preview.data(), &Preview::previewFrameReady, this, &KorvantaEditor::onGotPreviewFrame);
    connect(m_preview.data(), &Preview::cropFrameReady, this, &KorvantaEditor::onGotCropFrame);
    connect(m_preview.data(), &Preview::realTimeChanged, this, &KorvantaEditor::onRealTimeChanged);
    connect(m_preview.data(), &Preview::reachEndPause, this, &KorvantaEditor::onReachEndPause);
    // Set before the first peek because onPropertyChanged and the update calls ignore requests
    // while this is false.
    m_open = true;
    m_preview->firstPeek();
    m_exportController = QSharedPointer<ExportController>::create(metadataPath);
    m_historyListModel = QSharedPointer<HistoryListModel>::create(HistoryListModel::defaultStoragePath(), nullptr);
    return true;
}

// Must run after initPreview, since the preview is given the cue model to draw from. The generator
// gets only a raw pointer to the project, which therefore has to outlive it. Without a cue model
// nothing is connected.
void KorvantaEditor::initSubtitles()
{
    m_subtitleGenerator = QSharedPointer<SubtitleGenerator>::create(m_project.data());
    SubtitleListModel* cues = m_subtitleGenerator->subtitleListModel();
    if (!cues)
        return;
    if (m_preview)
        m_preview->setSubtitleListModel(cues);
    // Cue edits, a moved box and a finished generation all show at once.
    connect(cues, &SubtitleListModel::subtitleDataChanged, this, &KorvantaEditor::onPropertyChanged);
    // A moved box or a new set of cues changes the preview's subtitle state too, so that is
    // updated before the frame is asked for again; a plain cue edit needs only the refresh.
    const auto redraw = [this] {
        updateSubtitle();
        onPropertyChanged();
    };
    connect(m_subtitleGenerator.data(), &SubtitleGenerator::subtitlePositionChanged, this, redraw);
    connect(m_subtitleGenerator.data(), &SubtitleGenerator::subtitleGenerationCompleted, this, redraw);
}

// Takes the project down in reverse dependency order. A second call, such as the destructor's
// after an explicit close, returns at once.
void KorvantaEditor::closeProject()
{
    if (!m_open)
        return;
    m_historyListModel.reset();
    m_exportController.reset();
    disconnect(m_preview.data(), &Preview::previewFrameReady, this, &KorvantaEditor::onGotPreviewFrame);
    disconnect(m_preview.data(), &Preview::realTimeChanged, this, &KorvantaEditor::onRealTimeChanged);
    if (const QSharedPointer<VideoClipListModel> slices = m_project->videoClipListModel())
        disconnect(slices.data(), nullptr, this, nullptr);
    // The composer holds the cue model by pointer; it lets go before the model goes.
    if (m_preview)
        m_preview->setSubtitleListModel(nullptr);
    // The generator works on a raw pointer to the model, so it goes before m_project.
    m_subtitleGenerator.reset();
    m_preview.reset();
    m_project.reset();
    m_open = false;
    // With the preview gone the property reads false, and this tells its bindings.
    emit previewResolutionReducedChanged(false);
}

void KorvantaEditor::togglePause()
{
    if (!m_open)
        return;
    m_preview->togglePause();
    // Read back from the preview, so the signal carries the state it really has and not an assumed
    // flip.
    const bool isPause = m_preview->isPause();
    qInfo().noquote() << "KorvantaEditor::togglePause, isPause: " << (isPause ? "true" : "false");
    emit pauseChanged(isPause);
}

// Gives 0 without a project, unlike the opposite conversion, which gives -1.
qint64 KorvantaEditor::convertDecodeMsToTimelineMs(qint64 decodeMs)
{
    return m_open ? m_preview->convertDecodeMsToRealMs(decodeMs) : 0;
}

qint64 KorvantaEditor::convertTimelineMsToDecodeMs(qint64 timelineMs)
{
    return m_open ? m_preview->convertRealMsToDecodeMs(timelineMs) : -1;
}

// While paused, the frame at the new time is also peeked and the time reported from here. While
// playing, the view learns the time through onRealTimeChanged instead.
void KorvantaEditor::seekToFrameByMs(qint64 ms)
{
    if (!m_open)
        return;
    m_preview->seekToFrameByMs(ms);
    if (m_preview->isPause())
        m_preview->peekFrameByMs(ms);
    if (m_preview->isPause())
        emit updateRealTime(ms);
}

void KorvantaEditor::peekFrameByMs(qint64 ms)
{
    if (m_open)
        m_preview->peekFrameByMs(ms);
}

void KorvantaEditor::selectCropFrame(qint64 ms)
{
    if (m_open)
        m_preview->selectCropFrame(ms);
}

QString KorvantaEditor::getCurrentPreviewFrameImageUrl(bool includeCamera)
{
    return m_open && m_preview ? pngDataUrl(m_preview->getCurrentFrameAsQImage(includeCamera)) : QString();
}

QString KorvantaEditor::getCurrentPreviewCameraImageUrl()
{
    return m_open && m_preview ? pngDataUrl(m_preview->getCurrentFrameCameraOnlyAsQImage()) : QString();
}

QRectF KorvantaEditor::getCurrentPreviewCameraOutputRectNorm()
{
    return m_preview ? m_preview->getCameraLayerOutputSquareRectNorm() : QRectF(0, 0, 0, 0);
}

SubtitleGenerator* KorvantaEditor::subtitleGenerator() const
{
    return ownedByCpp(m_subtitleGenerator);
}

ExportController* KorvantaEditor::exportController() const
{
    return ownedByCpp(m_exportController);
}

HistoryListModel* KorvantaEditor::historyListModel() const
{
    return ownedByCpp(m_historyListModel);
}

bool KorvantaEditor::checkProjectResourcesExist(const QString& korvantaFilePath)
{
    return projectResourcesExist(korvantaFilePath);
}

// The slice index and the new speed are not passed on; the preview is only told to bring its
// position back in line.
void KorvantaEditor::onVideoClipSpeedChanged(int, double)
{
    if (m_preview)
        m_preview->speedChangeSeekSync();
}

// The common end of setting, cue and subtitle changes. Requests that come before the project is
// open or after it closes are dropped.
void KorvantaEditor::onPropertyChanged()
{
    if (m_open && m_preview)
        m_preview->refreshCurrentFrame();
}

void KorvantaEditor::onRealTimeChanged(qlonglong timeMs)
{
    emit updateRealTime(timeMs);
}

// This pause does not go through togglePause, so the notification for the pause property has to be
// sent here.
void KorvantaEditor::onReachEndPause()
{
    emit pauseChanged(true);
}

// The facade is the parent only as a fallback: an object its receiver never deletes still goes
// with the facade. The geometry covers the whole frame, starting at 0,0.
FrameData* KorvantaEditor::wrapFrame(const GPUFrame& frame, qint64 timestampMs)
{
    auto* data = new PixelFrameData(frame.pixelBuffer, this);
    data->setSize(QSize(frame.width, frame.height));
    data->setGeometry(QRect(0, 0, frame.width, frame.height));
    data->setTextureFormat(FrameData::TextureFormat_BGRA8);
    data->setTimestampMs(timestampMs);
    return data;
}

void KorvantaEditor::onGotPreviewFrame(Preview::Frame frame)
{
    if (!frame || !frame->pixelBuffer)
        return;
    if (m_preview) {
        // A frame composed before the latest change of the output size is stale.
        const QSize output = m_preview->currentOutputSize();
        // With the output now 1080x1080, a frame of 1920x1080 is dropped. While the output size is
        // still empty there is nothing to compare, and frames pass.
        if (output.width() > 0 && output.height() > 0
            && (frame->width != output.width() || frame->height != output.height()))
            return;
    }
    // The receiver deletes the object; with none it would pile up until the facade goes.
    if (isSignalConnected(QMetaMethod::fromSignal(&KorvantaEditor::updateFrame)))
        emit updateFrame(wrapFrame(*frame, qint64(frame->displayPtsMs)));
}

// Crop frames skip the output size check that preview frames go through, and they carry ptsMs
// instead of displayPtsMs.
void KorvantaEditor::onGotCropFrame(Preview::Frame frame)
{
    if (!frame || !frame->pixelBuffer)
        return;
    if (isSignalConnected(QMetaMethod::fromSignal(&KorvantaEditor::updateCropFrame)))
        emit updateCropFrame(wrapFrame(*frame, frame->ptsMs));
}
