/*
 * Turns the user's choices into a composer configuration and runs the export on a separate thread.
 * load creates the composer and connects its signals to the onCompose slots; startExport settles
 * the path, size and rate and starts the thread; the slots pass progress and the outcome on. The
 * composer is shared with that thread, so close, load and the destructor join the thread before
 * they let go of it.
 */
#include "compose/ExportController.h"

#include "compose/VideoComposer.h"
#include "project/RecordMetadata.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaEnum>
#include <QThread>

#include <algorithm>

namespace {

// Gives the enum's key name for the log, or the plain number for a value without a key, where
// valueToKey returns null.
template<typename E>
QByteArray keyOf(E value)
{
    const char* key = QMetaEnum::fromType<E>().valueToKey(int(value));
    return key ? QByteArray(key) : QByteArray::number(int(value));
}

} // namespace

ExportController::ExportController(const QString& metaPath, QObject* parent)
    : QObject(parent)
    , m_metaPath(metaPath)
{
}

ExportController::~ExportController()
{
    // Cancelling comes before the wait; otherwise destruction would last until the whole export is
    // done.
    if (m_composer && m_composer->isComposing())
        m_composer->cancelCompose();
    joinThread();
    m_composer.reset();
}

bool ExportController::isExporting() const
{
    return m_thread && m_thread->isRunning();
}

// Blocks the caller until the thread has ended, then frees it. For a thread that has already
// finished the wait returns at once.
void ExportController::joinThread()
{
    if (m_thread) {
        m_thread->wait();
        m_thread.reset();
    }
}

bool ExportController::load()
{
    if (m_metaPath.isEmpty()) {
        qCritical() << "m_metaPath is empty";
        return false;
    }
    if (!QFileInfo::exists(m_metaPath)) {
        qCritical().noquote() << "元数据文件不存在:" << m_metaPath;
        return false;
    }
    // The running export's composer must outlive it.
    if (isExporting()) {
        qCritical() << "ExportController: export running, load refused";
        return false;
    }
    // A finished export leaves its QThread object behind, and it is cleared away here before the
    // composer is replaced.
    joinThread();
    m_composer = QSharedPointer<VideoComposer>::create();
    // These are automatic connections: a signal emitted on the export thread is queued to this
    // object's thread, so the slots then run in its event loop.
    connect(m_composer.data(), &VideoComposer::progressUpdated, this, &ExportController::onComposeProgressUpdated);
    connect(m_composer.data(), &VideoComposer::composingFinished, this, &ExportController::onComposeFinished);
    connect(m_composer.data(), &VideoComposer::composingError, this, &ExportController::onComposeError);
    connect(m_composer.data(), &VideoComposer::composingCancelled, this, &ExportController::onComposeCancelled);
    if (!m_composer->loadMetadata(m_metaPath)) {
        qCritical().noquote() << "VideoComposer::loadMetadata failed, meta path: " << m_metaPath;
        return false;
    }
    emit defaultExportFileNameChanged();
    m_loaded = true;
    return true;
}

void ExportController::close()
{
    if (!m_loaded)
        return;
    if (m_composer && m_composer->isComposing())
        m_composer->cancelCompose();
    joinThread();
    m_composer.reset();
    m_loaded = false;
}

void ExportController::setFileFormat(FileFormat format)
{
    setChoice(m_fileFormat, format);
}

void ExportController::setResolution(Resolution resolution)
{
    setChoice(m_resolution, resolution);
}

void ExportController::setFrameRate(FrameRate frameRate)
{
    setChoice(m_frameRate, frameRate);
}

void ExportController::setQuality(Quality quality)
{
    setChoice(m_quality, quality);
}

// Stores all four choices before signalling once, so a listener never reads an estimate made from
// a half-changed set.
void ExportController::setExportParam(FileFormat format, Resolution resolution, FrameRate frameRate, Quality quality)
{
    m_fileFormat = format;
    m_resolution = resolution;
    m_frameRate = frameRate;
    m_quality = quality;
    emit exportFileSizeEstimateChanged();
}

QString ExportController::defaultExportFileName() const
{
    return m_composer && m_composer->config().metadata ? m_composer->config().metadata->projectName() : QString();
}

qint64 ExportController::exportFileSizeEstimate() const
{
    if (!m_composer || !m_composer->config().metadata)
        return 0;
    const ComposerConfig& config = m_composer->config();
    // Whole seconds only: 59,999 ms counts as 59.
    const qint64 seconds = config.metadata->duration() / 1000;
    const qint64 audioBytes = qint64(config.audioBitRate) * seconds / 8;
    float sizeFactor = 1.0f;
    switch (m_resolution) {
    case Original:
        // The smaller of the two ratios to 3840x2160 counts, so 1920x1080 gives 0.5.
        sizeFactor = std::min(float(config.width) / 3840.0f, float(config.height) / 2160.0f);
        break;
    case Res_2K:
        sizeFactor = 0.6667f;
        break;
    case Res_1080P:
        sizeFactor = 0.5f;
        break;
    case Res_720P:
        sizeFactor = 0.3333f;
        break;
    // Res_4K ends up here and keeps the factor 1.
    default:
        break;
    }
    // Each entry is the choice's frame rate divided by 60, in enum order, so 30 fps gives 0.5. The
    // order must stay in step with FrameRate.
    static const float rateFactors[] = {1.0f, 0.8333333f, 0.5f, 0.41666666f, 0.4f, 0.33333334f, 0.16666667f};
    const float rateFactor = m_frameRate >= 1 && m_frameRate <= 6 ? rateFactors[m_frameRate] : 1.0f;
    static const float qualityFactors[] = {1.0f, 0.7f, 0.5f, 0.3f};
    const float qualityFactor = m_quality >= 1 && m_quality <= 3 ? qualityFactors[m_quality] : 1.0f;
    const qint64 videoBytes = qint64(sizeFactor * float(seconds * 3750000) * rateFactor * qualityFactor);
    return audioBytes + videoBytes;
}

// Brings the short side to the chosen edge and scales the long side by the same ratio: 1920x1200
// at 720P becomes 1152x720. Portrait sizes stay portrait, and a size below the target is enlarged.
QSize ExportController::scaledSize(QSize size, int resolution)
{
    static const int shortEdges[] = {0, 2160, 1440, 1080, 720};
    if (resolution < 1 || resolution > 4 || size.width() <= 0 || size.height() <= 0)
        return size;
    const int target = shortEdges[resolution];
    const int shortSide = std::min(size.width(), size.height());
    const int longSide = std::max(size.width(), size.height());
    int scaledLong = int(double(longSide) * (double(target) / shortSide));
    // Rounds the long side down to an even number, as 4:2:0 pictures need: 1365x768 at 1080P gives
    // 1919, then 1918.
    scaledLong -= scaledLong % 2;
    return size.width() > size.height() ? QSize(scaledLong, target) : QSize(target, scaledLong);
}

int ExportController::framesPerSecond(int frameRate)
{
    static const int rates[] = {60, 50, 30, 25, 24, 20, 10};
    // The 0 for an unknown choice makes startExport keep the configuration's own frame rate.
    return frameRate >= 0 && frameRate <= 6 ? rates[frameRate] : 0;
}

QString ExportController::safeFileName(const QString& name, const QString& fallback)
{
    QString cleaned;
    for (const QChar c : name)
        cleaned += (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7f)
            ? QLatin1Char('_')
            : c;
    // Trimming follows the replacement, so a tab has already become an underscore and stays, while
    // plain spaces at the ends go.
    cleaned = cleaned.trimmed();
    // The fallback gets the same cleaning, but with an empty fallback of its own, so the recursion
    // ends after one step and may return an empty string.
    if (cleaned.isEmpty() || cleaned == QLatin1String(".") || cleaned == QLatin1String(".."))
        return fallback.isEmpty() ? QString() : safeFileName(fallback, QString());
    return cleaned;
}

QString ExportController::uniqueOutputPath(const QString& folder, const QString& name)
{
    const QString base = folder + QLatin1Char('/') + name;
    QString candidate = base + QStringLiteral(".mp4");
    for (int n = 1; QFileInfo::exists(candidate); ++n)
        candidate = QStringLiteral("%1(%2)%3").arg(base).arg(n).arg(QStringLiteral(".mp4"));
    return candidate;
}

void ExportController::startExport()
{
    if (!m_loaded || !m_composer) {
        qCritical() << "ExportController not loaded";
        return;
    }
    qInfo().noquote() << "开始导出，参数:" << "格式=" << keyOf(m_fileFormat) << "分辨率=" << keyOf(m_resolution)
                      << "帧率=" << keyOf(m_frameRate) << "质量=" << keyOf(m_quality) << "输出路径=" << m_outputFolder
                      << "文件名=" << m_outputFileName;
    if (isExporting()) {
        qCritical() << "ExportController: an export is running, start refused";
        return;
    }
    joinThread();
    const RecordMetadata* project = m_composer->config().metadata.data();
    QString folder = m_outputFolder;
    if (folder.isEmpty() && project) {
        folder = project->assetsDir();
        qInfo().noquote() << "输出路径为空，使用 assets 项目目录:" << folder;
    }
    QDir().mkpath(folder);
    const QString name = safeFileName(m_outputFileName, project ? project->projectName() : QString());
    // The name "export" is used when neither the typed name nor the project name leaves anything
    // usable.
    const QString path = uniqueOutputPath(folder, name.isEmpty() ? QStringLiteral("export") : name);
    qInfo().noquote() << "导出文件路径:" << path;
    // Remembered before the thread starts, so that onComposeCancelled knows which partial file to
    // delete.
    m_currentOutputPath = path;
    m_composer->setOutputPath(path);

    // The changes are made on a copy and handed back whole through setConfig, before the thread
    // exists.
    ComposerConfig config = m_composer->config();
    config.quality = int(m_quality);
    const QSize scaled = scaledSize(QSize(config.width, config.height), m_resolution);
    if (scaled != QSize(config.width, config.height)) {
        qInfo().noquote() << "导出分辨率调整:" << config.width << "x" << config.height << "->" << scaled.width() << "x"
                          << scaled.height() << "(目标短边:" << std::min(scaled.width(), scaled.height()) << ")";
        config.width = scaled.width();
        config.height = scaled.height();
    }
    if (const int fps = framesPerSecond(m_frameRate))
        config.fps = fps;
    qInfo().noquote() << "Export config: " << "OutputPath=" << config.outputPath << "Resolution=" << config.width
                      << "x" << config.height << "FPS=" << config.fps << "Quality=" << config.quality;
    m_composer->setConfig(config);

    // The thread's function holds its own reference, which keeps the composer alive while
    // startCompose runs.
    QSharedPointer<VideoComposer> composer = m_composer;
    m_thread.reset(QThread::create([this, composer] {
        // Reports only a failure for which the composer has not signalled an end itself; otherwise
        // the listener would hear of two ends. This signal is emitted from the export thread.
        if (!composer->startCompose() && !composer->endSignalled()) {
            const QString error = composer->lastError();
            qCritical().noquote() << "VideoComposer::startCompose failed, error: " << error;
            emit exportError(error);
        }
    }));
    m_thread->start();
}

void ExportController::cancelExport()
{
    if (!m_loaded || !m_composer) {
        qCritical() << "ExportController not loaded";
        return;
    }
    // Does not wait for the thread here; the end is announced later through onComposeCancelled.
    if (m_composer->isComposing())
        m_composer->cancelCompose();
}

void ExportController::onComposeProgressUpdated(double, qlonglong currentFrame, qlonglong totalFrames)
{
    // Computes the percentage from the frame counts and ignores the first argument: 150 of 600
    // frames gives 25. An unknown total gives 0, and a count beyond the total stays at 100.
    const float r = totalFrames > 0 ? float(currentFrame) / float(totalFrames) : 0.0f;
    emit updateProgress(r < 0 ? 0.0f : std::min(r, 1.0f) * 100.0f);
}

void ExportController::onComposeFinished(QString outputPath)
{
    m_currentOutputPath.clear();
    emit exportFinished(outputPath);
}

void ExportController::onComposeError(QString error)
{
    m_currentOutputPath.clear();
    emit exportError(error);
}

void ExportController::onComposeCancelled()
{
    // The finish and error slots clear this path, so a cancellation arriving after either of them
    // deletes nothing.
    if (!m_currentOutputPath.isEmpty() && QFileInfo::exists(m_currentOutputPath)) {
        QFile::remove(m_currentOutputPath);
        qInfo().noquote() << "[ExportController] 导出已取消，删除文件:" << m_currentOutputPath;
    }
    m_currentOutputPath.clear();
    emit exportCancelled();
}
