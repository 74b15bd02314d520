/*
 * Loads the transcriber plug-in at run time and passes calls and signals between the application
 * and the QObject it supplies. loadPlugin resolves the library's functions by name, creates a
 * plug-in handle, asks it for the transcriber and connects that object's signals; unloadPlugin
 * takes this down again, ending with the library itself. The transcriber is known here only as a
 * QObject, so its methods are invoked by name through the meta-object. Progress and status are
 * stored before being passed on, while results are forwarded from signal to signal.
 */
#include "subtitles/TranscriberLoader.h"

#include "subtitles/SrtWriter.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>

TranscriberLoader::TranscriberLoader(QObject* parent)
    : QObject(parent)
{
    // Qt looks these types up by name when it queues a call or a signal, so they must be
    // registered before the first connection or transcribeAsync.
    qRegisterMetaType<TranscribeConfig>("TranscribeConfig");
    qRegisterMetaType<TranscriptSegment>("TranscriptSegment");
    qRegisterMetaType<TranscriptResult>("TranscriptResult");
    qRegisterMetaType<TranscribeStatus>("TranscribeStatus");
}

TranscriberLoader::~TranscriberLoader()
{
    unloadPlugin();
}

TranscriberLoader* TranscriberLoader::instance()
{
    // The static holds only a pointer, so program exit does not run the destructor by itself; an
    // orderly unload needs a call to unloadPlugin.
    static TranscriberLoader* loader = new TranscriberLoader();
    return loader;
}

QString TranscriberLoader::pluginDirectory()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/plugins"));
}

QString TranscriberLoader::findPluginPath() const
{
    const QString path = pluginDirectory() + QLatin1Char('/') + QLatin1String(kPluginFileName);
    return QFileInfo(path).isFile() ? path : QString();
}

// Returns false in every case, so that loadPlugin can record, log and signal an error in a single
// return statement.
bool TranscriberLoader::fail(const QString& error)
{
    m_error = error;
    qWarning().noquote() << error;
    emit loadError(error);
    return false;
}

bool TranscriberLoader::loadPlugin(const QString& requestedPath)
{
    // The handle marks a loaded plug-in; a different requested path is then ignored until
    // unloadPlugin has run.
    if (m_handle) {
        qDebug() << "转录器插件已加载";
        return true;
    }
    QString path = requestedPath.isEmpty() ? findPluginPath() : requestedPath;
    if (path.isEmpty())
        return fail(QStringLiteral("未找到转录器插件 (korvanta_transcriber)"));
    // Code is run only from the installation's own plug-in folder.
    const QFileInfo info(path);
    // Both sides are resolved to paths without links or "..", then the file's parent folder must
    // equal the plug-in folder. A file in a subfolder is therefore refused, and so is every file
    // when the plug-in folder does not exist, as its resolved path is then empty.
    if (!info.isFile() || info.canonicalPath() != QFileInfo(pluginDirectory()).canonicalFilePath())
        return fail(QStringLiteral("无法加载插件: %1")
                        .arg(QStringLiteral("%1 is not in the plug-in folder %2")
                                 .arg(path, pluginDirectory())));
    path = info.canonicalFilePath();

    qDebug().noquote() << "正在加载转录器插件:" << path;
    m_library.setFileName(path);
    if (!m_library.load())
        return fail(QStringLiteral("无法加载插件: %1").arg(m_library.errorString()));

    m_create = reinterpret_cast<CreateFunction>(m_library.resolve("createTranscriberPlugin"));
    m_destroy = reinterpret_cast<DestroyFunction>(m_library.resolve("destroyTranscriberPlugin"));
    m_versionFunction =
        reinterpret_cast<VersionFunction>(m_library.resolve("getTranscriberPluginVersion"));
    m_getTranscriber =
        reinterpret_cast<TranscriberFunction>(m_library.resolve("getTranscriberFromPlugin"));
    // The version function is optional, and its absence gives the version "unknown"; the other
    // three are required.
    if (!m_create || !m_destroy || !m_getTranscriber) {
        // Cleans up before fail emits loadError, so a slot that reacts to the error finds no
        // half-loaded library.
        releaseLibrary();
        return fail(QStringLiteral("插件接口不完整"));
    }
    m_handle = m_create();
    if (!m_handle) {
        releaseLibrary();
        return fail(QStringLiteral("无法创建插件实例"));
    }
    m_transcriber = m_getTranscriber(m_handle);
    // Without a transcriber the plug-in still counts as loaded: no signals are connected, but the
    // call goes on and returns true.
    if (m_transcriber)
        connectTranscriberSignals();

    m_version = m_versionFunction ? QString::fromUtf8(m_versionFunction()) : QStringLiteral("unknown");
    m_error.clear();
    qDebug().noquote() << "转录器插件加载成功，版本:" << m_version;
    emit loadedChanged(true);
    emit availableChanged(isAvailable());
    return true;
}

// Connects only the signals the transcriber really declares, since a string-based connect to a
// missing one would fail with just a run-time warning.
void TranscriberLoader::connectTranscriberSignals()
{
    const QMetaObject* meta = m_transcriber->metaObject();
    const auto has = [meta](const char* signature) {
        // Signatures are compared in normalised form, the one in which the meta-object stores
        // them.
        return meta->indexOfSignal(QMetaObject::normalizedSignature(signature).constData()) >= 0;
    };
    if (has("progressChanged(float)"))
        connect(m_transcriber, SIGNAL(progressChanged(float)), this, SLOT(onProgressChanged(float)));
    if (has("statusChanged(TranscribeStatus)"))
        connect(m_transcriber, SIGNAL(statusChanged(TranscribeStatus)), this,
                SLOT(onStatusChanged(TranscribeStatus)));
    if (has("transcriptionCompleted(TranscriptResult)"))
        connect(m_transcriber, SIGNAL(transcriptionCompleted(TranscriptResult)), this,
                SIGNAL(transcriptionCompleted(TranscriptResult)));
    if (has("transcriptionFailed(QString)"))
        connect(m_transcriber, SIGNAL(transcriptionFailed(QString)), this,
                SIGNAL(transcriptionFailed(QString)));
}

// The pointers lead into the library's code and may dangle once it is unloaded, so they are
// cleared together with it.
void TranscriberLoader::releaseLibrary()
{
    m_create = nullptr;
    m_destroy = nullptr;
    m_versionFunction = nullptr;
    m_getTranscriber = nullptr;
    m_library.unload();
}

// The order matters: disconnect first, so that nothing arrives from the transcriber during
// teardown, then destroy the handle, and unload last, because the destroy function itself lives in
// the library. With nothing loaded it only resets the stored state and emits nothing.
void TranscriberLoader::unloadPlugin()
{
    const bool wasLoaded = m_handle != nullptr;
    if (m_transcriber)
        disconnect(m_transcriber, nullptr, this, nullptr);
    if (m_handle && m_destroy)
        m_destroy(m_handle);
    m_handle = nullptr;
    // The transcriber is not deleted here; only the pointer is dropped once the handle has been
    // destroyed.
    m_transcriber = nullptr;
    if (m_library.isLoaded()) {
        releaseLibrary();
        qDebug() << "转录器插件已卸载";
    }
    // Reset silently: neither progressChanged nor statusChanged is emitted for this.
    m_progress = 0.0f;
    m_status = Status_Idle;
    if (wasLoaded) {
        emit loadedChanged(false);
        emit availableChanged(false);
    }
}

bool TranscriberLoader::loadModel(const QString& modelPath)
{
    if (!isAvailable()) {
        qWarning() << "转录器不可用";
        return false;
    }
    bool loaded = false;
    // A direct call, because a queued one cannot return a value; it runs in the caller's thread
    // and blocks until the model call is over. loaded stays false if the method cannot be invoked.
    QMetaObject::invokeMethod(m_transcriber, "loadModel", Qt::DirectConnection,
                              Q_RETURN_ARG(bool, loaded), Q_ARG(QString, modelPath));
    return loaded;
}

bool TranscriberLoader::isModelLoaded() const
{
    if (!isAvailable())
        return false;
    bool loaded = false;
    QMetaObject::invokeMethod(m_transcriber, "isModelLoaded", Qt::DirectConnection,
                              Q_RETURN_ARG(bool, loaded));
    return loaded;
}

void TranscriberLoader::transcribeAsync(const QString& soundPath, const TranscribeConfig& config)
{
    if (!isAvailable()) {
        emit transcriptionFailed(QStringLiteral("转录器不可用"));
        return;
    }
    // Queued, so this returns at once and the work starts from the event loop of the transcriber's
    // thread. Qt copies both arguments, so the caller need not keep them.
    QMetaObject::invokeMethod(m_transcriber, "transcribeAsync", Qt::QueuedConnection,
                              Q_ARG(QString, soundPath), Q_ARG(TranscribeConfig, config));
}

// Called directly, since a queued call would be handled only after the transcriber's thread gets
// back to its event loop.
void TranscriberLoader::cancel()
{
    if (isAvailable())
        QMetaObject::invokeMethod(m_transcriber, "cancel", Qt::DirectConnection);
}

void TranscriberLoader::onProgressChanged(float progress)
{
    m_progress = progress;
    emit progressChanged(progress);
}

void TranscriberLoader::onStatusChanged(TranscribeStatus status)
{
    m_status = status;
    emit statusChanged(status);
}

// Works on the result alone and needs no loaded plug-in. Segments become cues in their given order
// with unchanged millisecond times, and the number is passed as 0.
bool TranscriberLoader::saveToSRT(const TranscriptResult& result, const QString& path)
{
    QList<SubtitleEntry> cues;
    cues.reserve(result.segments.size());
    for (const TranscriptSegment& segment : result.segments)
        cues.append(SubtitleEntry{0, segment.startMs, segment.endMs, segment.text});
    if (!SrtWriter::write(path, cues)) {
        qWarning().noquote() << "无法创建 SRT 文件:" << path;
        return false;
    }
    qDebug().noquote() << "SRT 文件已保存:" << path;
    return true;
}
