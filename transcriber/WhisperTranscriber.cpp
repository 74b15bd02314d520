/*
 * Keeps one whisper.cpp context and runs recognition on it. transcribeAsync gives a worker thread
 * the steps of transcribeSync: the file is decoded to samples, then processTranscription feeds
 * them to whisper_full and collects the segments. m_recognitionMutex covers loading, unloading and
 * recognition, so the context is never replaced while in use; m_stateMutex covers brief access to
 * the texts and is the inner lock of the two. A model has to be loaded before a transcription is
 * requested, and cancel() only raises a flag that the running work polls.
 */
#include "WhisperTranscriber.h"

#include "AudioFileDecoder.h"
#include "TranscriptWriter.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QThread>

#include <whisper.h>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

constexpr int kDefaultThreads = 4;

// whisper.cpp and ggml talk a lot; only their warnings and errors reach our log.
void forwardRecogniserLog(ggml_log_level level, const char* text, void*)
{
    if (level == GGML_LOG_LEVEL_WARN || level == GGML_LOG_LEVEL_ERROR)
        qWarning().noquote() << QString::fromUtf8(text).trimmed();
}

} // namespace

// The log hook is global to the process, so it is set once however many transcribers exist. The
// metatypes are registered by name because signals carry these types from worker threads to
// receivers in other threads.
WhisperTranscriber::WhisperTranscriber(QObject* parent) : QObject(parent)
{
    static std::once_flag logOnce;
    std::call_once(logOnce, [] { whisper_log_set(forwardRecogniserLog, nullptr); });
    qRegisterMetaType<TranscriptResult>("TranscriptResult");
    qRegisterMetaType<TranscriptSegment>("TranscriptSegment");
    qRegisterMetaType<TranscribeStatus>("TranscribeStatus");
}

// Raises the cancel flag first so that a running recognition ends early. The list is swapped out
// under the mutex but waited for without it; a worker taken here is no longer found by the
// finished handler, so it is deleted once. The model goes last, when no worker can still be using
// it.
WhisperTranscriber::~WhisperTranscriber()
{
    m_cancel = true;
    QList<QThread*> workers;
    {
        QMutexLocker lock(&m_workersMutex);
        workers.swap(m_workers);
    }
    for (QThread* worker : workers) {
        worker->wait();
        delete worker;
    }
    unloadModel();
}

// The exchange returns the old value in the same step, so setting the same status again emits
// nothing.
void WhisperTranscriber::setStatus(TranscribeStatus status)
{
    if (m_status.exchange(status) != status)
        emit statusChanged(status);
}

// Steps of 0.001 or less are dropped, so 0.5 to 0.5005 emits nothing while 0.50 to 0.51 does. A
// failed exchange reloads current, and the loop then measures the distance again; only the thread
// whose value was stored emits.
void WhisperTranscriber::setProgress(float progress)
{
    float current = m_progress.load();
    while (std::abs(progress - current) > 0.001f) {
        if (m_progress.compare_exchange_weak(current, progress)) {
            emit progressChanged(progress);
            return;
        }
    }
}

// The worker is listed and connected before it starts, so even a body that ends at once is found
// by the finished handler. That handler runs in this object's thread and needs its event loop.
void WhisperTranscriber::startWorker(std::function<void()> body)
{
    QThread* worker = QThread::create(std::move(body));
    {
        QMutexLocker lock(&m_workersMutex);
        m_workers.append(worker);
    }
    // Deleted on this object's thread once finished; destruction waits for those still listed.
    connect(worker, &QThread::finished, this, [this, worker] {
        QMutexLocker lock(&m_workersMutex);
        if (m_workers.removeOne(worker))
            worker->deleteLater();
    });
    worker->start(QThread::InheritPriority);
}

// The caller holds m_recognitionMutex. whisper_free accepts null, so the first load can come
// through here too.
void WhisperTranscriber::freeContext()
{
    whisper_free(m_context);
    m_context = nullptr;
    m_hasContext = false;
}

bool WhisperTranscriber::loadModel(const QString& modelPath)
{
    // Waits for a running recognition to end, so a load never pulls the context away from it.
    QMutexLocker lock(&m_recognitionMutex);
    setStatus(Status_LoadingModel);

    // A failed load keeps the model loaded before, so a transcription can still use it.
    auto failed = [&](const QString& error) {
        {
            // Held for the assignment only: currentModelPath() below takes the same non-recursive
            // mutex.
            QMutexLocker stateLock(&m_stateMutex);
            m_lastError = error;
        }
        if (m_context)
            qWarning().noquote() << error << "，继续使用已加载的模型:" << currentModelPath();
        setStatus(Status_Failed);
        emit modelLoaded(false, error);
        return false;
    };

    if (!QFileInfo(modelPath).isFile())
        return failed(QStringLiteral("模型文件不存在: %1").arg(modelPath));

    qDebug().noquote() << "正在加载 Whisper 模型:" << modelPath;
    whisper_context_params params = whisper_context_default_params();
    params.use_gpu = false;
    whisper_context* context = whisper_init_from_file_with_params(modelPath.toUtf8().constData(), params);
    if (!context)
        return failed(QStringLiteral("无法加载模型: %1").arg(modelPath));

    // The old context is freed only after the new one exists. Both models are therefore in memory
    // for a moment.
    freeContext();
    m_context = context;
    m_hasContext = true;
    {
        QMutexLocker stateLock(&m_stateMutex);
        m_modelPath = modelPath;
    }
    setStatus(Status_Idle);
    emit modelLoadedChanged(true);
    emit modelLoaded(true, QString());
    qDebug().noquote() << "Whisper 模型加载成功";
    return true;
}

void WhisperTranscriber::loadModelAsync(const QString& modelPath)
{
    startWorker([this, modelPath] { loadModel(modelPath); });
}

void WhisperTranscriber::unloadModel()
{
    QMutexLocker lock(&m_recognitionMutex);
    // Without a model there is no change to announce, so no signal is emitted.
    if (!m_context)
        return;
    freeContext();
    {
        QMutexLocker stateLock(&m_stateMutex);
        m_modelPath.clear();
    }
    emit modelLoadedChanged(false);
    qDebug().noquote() << "Whisper 模型已卸载";
}

// Reads the atomic mirror of m_context, so the answer does not wait for a recognition that holds
// the mutex.
bool WhisperTranscriber::isModelLoaded() const
{
    return m_hasContext.load();
}

QString WhisperTranscriber::currentModelPath() const
{
    QMutexLocker lock(&m_stateMutex);
    return m_modelPath;
}

// A refusal is emitted on the calling thread before this returns; the outcome of an accepted
// request is emitted from the worker thread.
void WhisperTranscriber::transcribeAsync(const QString& audioPath, const TranscribeConfig& config)
{
    if (!isModelLoaded()) {
        emit transcriptionFailed(QStringLiteral("模型未加载"));
        return;
    }
    // Claimed atomically, so two requests arriving together never both start.
    bool idle = false;
    if (!m_busy.compare_exchange_strong(idle, true)) {
        emit transcriptionFailed(QStringLiteral("已有转录任务正在进行中"));
        return;
    }
    // Cleared only after the claim succeeded, so a refused request cannot undo the cancellation of
    // the one that runs.
    m_cancel = false;
    startWorker([this, audioPath, config] {
        const TranscriptResult result = transcribeSync(audioPath, config);
        // Released before the outcome is emitted, so a slot may start the next transcription
        // straight away.
        m_busy = false;
        if (result.success)
            emit transcriptionCompleted(result);
        else
            emit transcriptionFailed(result.errorMessage);
    });
}

void WhisperTranscriber::cancel()
{
    m_cancel = true;
}

// Decoding runs without m_recognitionMutex, so the model may be unloaded meanwhile;
// processTranscription therefore checks the context again under the lock.
TranscriptResult WhisperTranscriber::transcribeSync(const QString& audioPath, const TranscribeConfig& config)
{
    TranscriptResult result;
    if (!isModelLoaded()) {
        result.errorMessage = QStringLiteral("模型未加载");
        setStatus(Status_Failed);
        return result;
    }
    setStatus(Status_Transcribing);
    setProgress(0.f);

    std::vector<float> samples;
    if (!loadAudioFile(audioPath, samples)) {
        QMutexLocker stateLock(&m_stateMutex);
        result.errorMessage = m_lastError;
        // Unlocked before setStatus emits, because a directly connected slot may ask for
        // currentModelPath(), which takes this mutex.
        stateLock.unlock();
        setStatus(Status_Failed);
        return result;
    }
    if (m_cancel) {
        result.errorMessage = QStringLiteral("转录已取消");
        setStatus(Status_Cancelled);
        return result;
    }

    result = processTranscription(samples, config);
    // An aborted whisper_full comes back as an error code; the flag tells it from a real failure
    // and replaces the message. Segments already collected stay in the result, but success is
    // false.
    if (m_cancel) {
        result.success = false;
        result.errorMessage = QStringLiteral("转录已取消");
        setStatus(Status_Cancelled);
    } else {
        setStatus(result.success ? Status_Completed : Status_Failed);
    }
    return result;
}

bool WhisperTranscriber::loadAudioFile(const QString& path, std::vector<float>& samples)
{
    if (!QFileInfo::exists(path)) {
        QMutexLocker stateLock(&m_stateMutex);
        m_lastError = QStringLiteral("音频文件不存在: %1").arg(path);
        return false;
    }
    return decodeAudioWithFFmpeg(path, samples);
}

bool WhisperTranscriber::decodeAudioWithFFmpeg(const QString& path, std::vector<float>& samples)
{
    // The decoder polls the same flag as the recogniser, so cancel() takes effect in both phases.
    AudioFileDecoder decoder(&m_cancel);
    if (decoder.decode(path, samples))
        return true;
    QMutexLocker stateLock(&m_stateMutex);
    m_lastError = decoder.errorText();
    return false;
}

// Skips decoding and leaves m_busy and the status alone. It waits on m_recognitionMutex while
// another recognition runs.
TranscriptResult WhisperTranscriber::transcribeFromPCM(const float* samples, int count, const TranscribeConfig& config)
{
    TranscriptResult result;
    if (!isModelLoaded()) {
        result.errorMessage = QStringLiteral("模型未加载");
        return result;
    }
    // Checked before the cast below, where a negative count would turn into a huge size.
    if (!samples || count <= 0) {
        result.errorMessage = QStringLiteral("无效的音频数据");
        return result;
    }
    return processTranscription({samples, size_t(count)}, config);
}

TranscriptResult WhisperTranscriber::processTranscription(std::span<const float> samples,
                                                          const TranscribeConfig& config)
{
    TranscriptResult result;
    QMutexLocker lock(&m_recognitionMutex);
    if (!m_context) {
        result.errorMessage = QStringLiteral("模型未初始化");
        return result;
    }
    // whisper_full takes the count as an int.
    if (samples.size() > AudioFileDecoder::kMaxSamples) {
        result.errorMessage = QStringLiteral("音频过长: %1 个采样").arg(qulonglong(samples.size()));
        qWarning().noquote() << result.errorMessage;
        return result;
    }

    const int threads = config.threadCount >= 1 ? config.threadCount : kDefaultThreads;
    // Kept in a local because params.language stores only the pointer, which must stay valid until
    // whisper_full returns.
    const QByteArray language = config.language.toUtf8();
    whisper_full_params params = whisper_full_default_params(WHISPER_SAMPLING_GREEDY);
    params.n_threads = threads;
    params.offset_ms = 0;
    params.duration_ms = 0;
    params.translate = false;
    params.no_timestamps = false;
    params.single_segment = false;
    params.print_special = false;
    params.print_progress = false;
    params.print_realtime = false;
    params.print_timestamps = false;
    params.token_timestamps = false;
    params.max_len = 0;
    params.language = language.constData();
    // True would make whisper_full stop after detecting the language; "auto" already detects it
    // and goes on to transcribe.
    params.detect_language = false;
    params.new_segment_callback = nullptr;
    params.progress_callback = whisperProgressCallback;
    params.progress_callback_user_data = this;
    params.abort_callback = whisperAbortCallback;
    params.abort_callback_user_data = this;

    qDebug().noquote() << "开始转录，采样数:" << samples.size() << "语言:" << config.language
                       << "线程数:" << threads;
    const int code = whisper_full(m_context, params, samples.data(), int(samples.size()));
    if (code != 0) {
        result.errorMessage = QStringLiteral("转录失败，错误码: %1").arg(code);
        qWarning().noquote() << result.errorMessage;
        return result;
    }
    if (m_cancel) {
        result.errorMessage = QStringLiteral("转录已取消");
        return result;
    }

    // Widened before multiplying: in 32 bits the product would overflow after about 134 seconds of
    // sound. 16123 samples give 1007 ms, so lastMs becomes 1000.
    result.durationMs = qint64(samples.size()) * 1000 / AudioFileDecoder::kSampleRate;
    // The recogniser counts in 10 ms steps and may end the last window's segment past the end
    // of the sound; times stay inside the sound, on that grid.
    const qint64 lastMs = result.durationMs - result.durationMs % 10;
    QString text;
    const int count = whisper_full_n_segments(m_context);
    for (int i = 0; i < count; ++i) {
        TranscriptSegment segment;
        segment.startMs = std::clamp<qint64>(whisper_full_get_segment_t0(m_context, i) * 10, 0, lastMs);
        // The start is already within 0 and lastMs, so it is a valid lower bound and a segment
        // never ends before it starts. With lastMs 1000, an end of 150 steps (1500 ms) becomes
        // 1000.
        segment.endMs = std::clamp<qint64>(whisper_full_get_segment_t1(m_context, i) * 10, segment.startMs, lastMs);
        segment.text = QString::fromUtf8(whisper_full_get_segment_text(m_context, i)).trimmed();
        if (segment.text.isEmpty())
            continue;
        result.segments.append(segment);
        text += segment.text + u' ';
        // Segments are announced after the whole sound was recognised, in order and before the
        // final outcome, with m_recognitionMutex still held.
        emit segmentReady(segment);
    }
    // Removes the blank after the last piece. Sound without any text leaves this empty and still
    // counts as success.
    result.fullText = text.trimmed();

    const int languageId = whisper_full_lang_id(m_context);
    if (languageId < 0) {
        result.language = QStringLiteral("unknown");
    } else if (const char* code = whisper_lang_str(languageId)) {
        result.language = QString::fromUtf8(code);
    }
    result.success = true;
    setProgress(1.f);
    qDebug().noquote() << "转录成功，语言:" << result.language << "文本长度:" << result.fullText.size();
    return result;
}

// Called by whisper_full during recognition; 37 percent becomes 0.37.
void WhisperTranscriber::whisperProgressCallback(whisper_context*, whisper_state*, int percent, void* userData)
{
    if (auto* self = static_cast<WhisperTranscriber*>(userData))
        self->setProgress(float(percent) / 100.f);
}

// Returning true makes whisper_full give up with a non-zero code.
bool WhisperTranscriber::whisperAbortCallback(void* userData)
{
    auto* self = static_cast<WhisperTranscriber*>(userData);
    return self && self->m_cancel.load();
}

bool WhisperTranscriber::saveToSRT(const TranscriptResult& result, const QString& path)
{
    return TranscriptWriter::write(result, path, TranscriptWriter::Format::Srt);
}

bool WhisperTranscriber::saveToVTT(const TranscriptResult& result, const QString& path)
{
    return TranscriptWriter::write(result, path, TranscriptWriter::Format::WebVtt);
}

QStringList WhisperTranscriber::availableModels(const QString& folder)
{
    QDir dir(folder);
    // An empty name is refused explicitly, because QDir would take it for the current directory.
    if (folder.isEmpty() || !dir.exists())
        return {};
    QStringList paths;
    // A file that matches both patterns is listed once. The order is the file system's, not
    // alphabetical.
    const QFileInfoList files = dir.entryInfoList({QStringLiteral("*.bin"), QStringLiteral("ggml-*.bin")},
                                                  QDir::Files, QDir::Unsorted);
    for (const QFileInfo& file : files)
        paths.append(file.absoluteFilePath());
    return paths;
}

// A list of choices for callers; recognition passes config.language on without comparing it with
// these.
QStringList WhisperTranscriber::supportedLanguages()
{
    return {QStringLiteral("auto"), QStringLiteral("zh"), QStringLiteral("en"), QStringLiteral("ja"),
            QStringLiteral("ko"),   QStringLiteral("de"), QStringLiteral("fr"), QStringLiteral("es"),
            QStringLiteral("it"),   QStringLiteral("pt"), QStringLiteral("ru"), QStringLiteral("ar"),
            QStringLiteral("hi"),   QStringLiteral("th"), QStringLiteral("vi")};
}
