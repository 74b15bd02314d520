/*
 * Drives a subtitle run from recorded sound to loaded cues as a chain of steps. doGenerate picks
 * the sound, startMix sums two recordings on a pool thread when needed, continueWithSound looks
 * for the model, downloadModel fetches an absent one, and proceedWithTranscription hands the sound
 * to the loader, whose signals end the run. From continueWithSound on, the steps share m_run,
 * m_soundPath and m_outputPath, which must be set before a download or transcription starts. A
 * mixed sound file is temporary and is removed when the run ends, fails or is cancelled during a
 * download.
 */
#include "subtitles/SubtitleGenerator.h"

#include "project/ProjectPaths.h"
#include "project/RecordMetadata.h"
#include "recording/QmlCallback.h"
#include "subtitles/ModelDownloader.h"
#include "subtitles/SrtWriter.h"
#include "subtitles/SubtitleAudioMixer.h"
#include "subtitles/SubtitleListModel.h"
#include "subtitles/TranscriberLoader.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaEnum>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

namespace {

bool present(const QString& path)
{
    return !path.isEmpty() && QFileInfo::exists(path);
}

QString presence(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

SubtitleGenerator::SubtitleGenerator(RecordMetadata* metadata, QObject* parent)
    : QObject(parent)
    , m_metadata(metadata)
    , m_languages(languageList())
    , m_downloader(new ModelDownloader(this))
    , m_cues(new SubtitleListModel(this))
{
    // hasSubtitle is derived from the cue count, so its change signal follows the count and may
    // also fire while the value stays true.
    connect(m_cues, &SubtitleListModel::countChanged, this, &SubtitleGenerator::hasSubtitleChanged);
    connect(m_downloader, &ModelDownloader::progress, this, &SubtitleGenerator::onModelDownloadProgress);
    connect(m_downloader, &ModelDownloader::finished, this, [this] { proceedWithTranscription(); });
    // A download starts only after continueWithSound has stored m_run, so the failure reaches the
    // callbacks of the run that asked for the model.
    connect(m_downloader, &ModelDownloader::failed, this, [this](const QString& error) { failRun(error, m_run); });

    if (!m_metadata)
        return;
    // The same fixed name that continueWithSound writes to, so the result of an earlier run shows
    // up again when its project is opened.
    const QString existing = m_metadata->assetsDir() + QStringLiteral("/out.srt");
    if (!QFileInfo::exists(existing))
        return;
    if (m_cues->loadFromSrtFile(existing)) {
        qDebug().noquote() << "SubtitleGenerator: 自动加载字幕文件成功:" << existing;
        // Only the path is filled in. The enabled flag keeps its value and save() is not called,
        // unlike after a finished transcription.
        SubtitleMetadata subtitle = m_metadata->subtitle();
        subtitle.srtPath = existing;
        m_metadata->setSubtitle(subtitle);
        emit subtitleFilePathChanged();
    } else {
        qWarning().noquote() << "SubtitleGenerator: 自动加载字幕文件失败:" << existing;
    }
}

SubtitleGenerator::~SubtitleGenerator()
{
    disconnectRun();
    // Blocks until the mixing worker has returned, so destruction can take as long as the mixer
    // needs to notice the flag.
    cancelMix();
    m_downloader->cancel();
    removeTemporaryMix();
}

// The chosen string goes unchanged from doGenerate into TranscribeConfig and is not checked
// against this list. "auto" is also the default argument of doGenerate.
QStringList SubtitleGenerator::languageList()
{
    return {QStringLiteral("auto"), "english", "chinese", "german", "spanish", "russian", "korean",
            "french", "japanese", "portuguese", "turkish", "polish", "catalan", "dutch", "arabic",
            "swedish", "italian", "indonesian", "hindi", "finnish", "vietnamese", "hebrew",
            "ukrainian", "greek", "malay", "czech", "romanian", "danish", "hungarian", "tamil",
            "norwegian", "thai", "urdu", "croatian", "bulgarian", "lithuanian", "latin", "maori",
            "malayalam", "welsh", "slovak", "telugu", "persian", "latvian", "bengali", "serbian",
            "azerbaijani", "slovenian", "kannada", "estonian", "macedonian", "breton", "basque",
            "icelandic", "armenian", "nepali", "mongolian", "bosnian", "kazakh", "albanian",
            "swahili", "galician", "marathi", "punjabi", "sinhala", "khmer", "shona", "yoruba",
            "somali", "afrikaans", "occitan", "georgian", "belarusian", "tajik", "sindhi",
            "gujarati", "amharic", "yiddish", "lao", "uzbek", "faroese", "haitian creole",
            "pashto", "turkmen", "nynorsk", "maltese", "sanskrit", "luxembourgish", "myanmar",
            "tibetan", "tagalog", "malagasy", "assamese", "tatar", "hawaiian", "lingala", "hausa",
            "bashkir", "javanese", "sundanese", "cantonese"};
}

// Asks the loader rather than m_state, so mixing, checking for the model and downloading do not
// count as generating by themselves.
bool SubtitleGenerator::isSubtitleGenerating() const
{
    if (!m_loader || !m_loader->isAvailable())
        return false;
    const TranscribeStatus status = m_loader->status();
    return status == Status_LoadingModel || status == Status_Transcribing;
}

void SubtitleGenerator::setModelStoragePath(const QString& path)
{
    if (path == m_modelStoragePath)
        return;
    m_modelStoragePath = path;
    emit modelStoragePathChanged();
    qDebug().noquote() << "模型存储路径设置为:" << path;
}

void SubtitleGenerator::setModelRepositoryUrl(const QString& url)
{
    if (url == m_catalog.repositoryUrl())
        return;
    m_catalog.setRepositoryUrl(url);
    emit modelRepositoryUrlChanged();
}

void SubtitleGenerator::setModelSha256(const QString& fileName, const QByteArray& hexDigest)
{
    m_catalog.setSha256(fileName, hexDigest);
}

void SubtitleGenerator::setDownloadStallTimeout(int ms)
{
    m_downloader->setStallTimeout(ms);
}

QString SubtitleGenerator::subtitleFilePath() const
{
    return m_metadata ? m_metadata->subtitle().srtPath : QString();
}

bool SubtitleGenerator::hasSubtitle() const
{
    return m_cues->count() > 0;
}

// Looks at the microphone recording alone, the default source of doGenerate.
bool SubtitleGenerator::canGenerateSubtitle() const
{
    return m_metadata && present(m_metadata->microphonePath());
}

QString SubtitleGenerator::getModelFileName(WhisperModelType modelType) const
{
    return SpeechModelCatalog::fileName(modelType);
}

// Worked out anew on each call, so a changed storage path applies from the next lookup. With no
// path set, the "models" folder under the application data is used, which loadWhisperModel
// searches too.
QString SubtitleGenerator::getModelFilePath(WhisperModelType modelType) const
{
    const QString folder = m_modelStoragePath.isEmpty()
        ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/models")
        : m_modelStoragePath;
    return folder + QLatin1Char('/') + getModelFileName(modelType);
}

QString SubtitleGenerator::getModelDownloadUrl(WhisperModelType modelType) const
{
    // Joined without a separator, so repositoryUrl() has to end with a slash.
    return m_catalog.repositoryUrl() + getModelFileName(modelType);
}

// The signal fires only on a change, the callback on each call. A run refused for its folder right
// after a failed one therefore passes 7 to its callback while subtitleStateChanged stays silent.
void SubtitleGenerator::enterState(SubtitleGenerationState state, const QJSValue& onStateChanged)
{
    if (state != m_state) {
        m_state = state;
        emit subtitleStateChanged(state);
    }
    QmlCallback::call(onStateChanged, {int(state)});
}

// Takes the run as an argument because a failure can come before m_run is stored, as with the
// folder check in doGenerate. The state turns to Failed before onFailure and the signal, so
// listeners already read the final state.
void SubtitleGenerator::failRun(const QString& message, const Run& run)
{
    qWarning().noquote() << message;
    removeTemporaryMix();
    enterState(SubtitleState_Failed, run.onStateChanged);
    QmlCallback::call(run.onFailure, {message});
    emit subtitleGenerationFailed(message);
}

// Decides by which recordings exist on disk and starts nothing. Only the mixed source falls back
// to another recording: with just the microphone file present it yields that file and needsMix
// false, whereas the system source yields an empty path.
SubtitleGenerator::SoundChoice SubtitleGenerator::prepareAudioForSubtitle(SubtitleAudioSource source) const
{
    SoundChoice choice;
    if (m_metadata) {
        choice.systemPath = m_metadata->audioPath();
        choice.microphonePath = m_metadata->microphonePath();
    }
    const bool system = present(choice.systemPath);
    const bool microphone = present(choice.microphonePath);
    qDebug().noquote() << "字幕生成音频检查 - 系统音频:" << choice.systemPath << presence(system);
    qDebug().noquote() << "字幕生成音频检查 - 麦克风音频:" << choice.microphonePath << presence(microphone);
    qDebug().noquote() << "字幕生成音频源类型:"
                       << QMetaEnum::fromType<SubtitleAudioSource>().valueToKey(source);
    switch (source) {
    case AudioSource_System:
        if (system) {
            qDebug().noquote() << "使用系统音频生成字幕:" << choice.systemPath;
            choice.path = choice.systemPath;
        } else {
            qWarning() << "系统音频不可用";
        }
        break;
    case AudioSource_Mixed:
        if (system && microphone) {
            qDebug() << "系统音频和麦克风音频都存在，进行混音";
            choice.needsMix = true;
            // The mixed file does not exist yet. The system recording stands in path so that
            // doGenerate sees a usable choice; the mix itself reads systemPath and microphonePath.
            choice.path = choice.systemPath;
        } else if (system) {
            qDebug().noquote() << "混音模式：仅系统音频可用，使用系统音频:" << choice.systemPath;
            choice.path = choice.systemPath;
        } else if (microphone) {
            qDebug().noquote() << "混音模式：仅麦克风音频可用，使用麦克风音频:" << choice.microphonePath;
            choice.path = choice.microphonePath;
        } else {
            qWarning() << "没有可用的音频文件";
        }
        break;
    case AudioSource_Microphone:
    // A number outside the enum, which a script could pass, is treated as the microphone.
    default:
        if (microphone) {
            qDebug().noquote() << "使用麦克风音频生成字幕:" << choice.microphonePath;
            choice.path = choice.microphonePath;
        } else {
            qWarning() << "麦克风音频不可用";
        }
        break;
    }
    return choice;
}

void SubtitleGenerator::doGenerate(const QString& language, WhisperModelType modelType,
                                   SubtitleAudioSource audioSource, const QJSValue& onProgress,
                                   const QJSValue& onSuccess, const QJSValue& onFailure,
                                   const QJSValue& onDownloadProgress, const QJSValue& onStateChanged)
{
    const Run run{language, modelType, onProgress, onSuccess, onFailure, onDownloadProgress, onStateChanged};
    const SoundChoice choice = prepareAudioForSubtitle(audioSource);
    // Refused before a state is entered: only onFailure hears of it, m_state stays as it was and
    // subtitleGenerationFailed is not emitted. A null m_metadata also ends here, since it leaves
    // the path empty, so the code below may dereference it.
    if (choice.path.isEmpty()) {
        QString message;
        if (audioSource == AudioSource_System)
            message = QStringLiteral("系统音频不可用，无法生成字幕");
        else if (audioSource == AudioSource_Mixed)
            message = QStringLiteral("没有可用的音频文件（系统音频和麦克风都不可用），无法生成字幕");
        else
            message = QStringLiteral("麦克风音频不可用，无法生成字幕");
        qWarning().noquote() << message;
        QmlCallback::call(onFailure, {message});
        return;
    }
    // A received project may name any sound file of the user's; only its own are transcribed.
    const QStringList used = choice.needsMix ? QStringList{choice.systemPath, choice.microphonePath}
                                             : QStringList{choice.path};
    // A mix reads both recordings, so both must lie in the project folder; one outside it ends the
    // run before either is opened.
    for (const QString& path : used) {
        if (!ProjectPaths::isInsideFolder(path, m_metadata->assetsDir())) {
            qWarning().noquote() << "字幕音频不在项目文件夹内:" << path;
            failRun(QStringLiteral("音频文件不在项目文件夹内，无法生成字幕: %1").arg(path), run);
            return;
        }
    }
    // startMix returns while the worker runs and reaches continueWithSound later from its watcher;
    // a single recording goes on within this call.
    if (choice.needsMix)
        startMix(choice, run);
    else
        continueWithSound(choice.path, false, run);
}

void SubtitleGenerator::startMix(const SoundChoice& choice, const Run& run)
{
    // An earlier mix is stopped and waited for first, because m_mixWatcher and m_mixCancel can
    // track only one.
    cancelMix();
    enterState(SubtitleState_Mixing, run.onStateChanged);
    // Eight digits of a fresh UUID, as in "mixed_audio_1a2b3c4d.wav", keep the name apart from
    // files of other runs.
    const QString output = m_metadata->assetsDir() + QStringLiteral("/mixed_audio_%1.wav")
        .arg(QUuid::createUuid().toString(QUuid::WithoutBraces).left(8));
    // Shared ownership lets the worker and the handler keep their own flag even after a later run
    // has replaced m_mixCancel.
    auto cancel = std::make_shared<std::atomic_bool>(false);
    m_mixCancel = cancel;
    m_mixWatcher = new QFutureWatcher<bool>(this);
    QFutureWatcher<bool>* watcher = m_mixWatcher;
    // Connected before setFuture below, so a mix that ends very quickly is not missed. The run is
    // captured by value because m_run is not set until continueWithSound.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, cancel, choice, output, run] {
        watcher->deleteLater();
        if (m_mixWatcher == watcher)
            m_mixWatcher = nullptr;
        if (cancel->load())
            return;
        if (watcher->result()) {
            qDebug().noquote() << "混音成功，临时文件:" << output;
            continueWithSound(output, true, run);
        } else {
            // A failed mix does not fail the run: it goes on with the system recording alone,
            // which is not marked temporary and so is never deleted.
            qWarning() << "混音失败，回退使用系统音频";
            continueWithSound(choice.systemPath, false, run);
        }
    });
    // Read here, on the object's own thread. The worker gets copies only and touches neither this
    // object, nor the metadata, nor the run's QJSValues, which are bound to their engine's thread.
    const qint64 recordingLengthMs = m_metadata->duration();
    watcher->setFuture(QtConcurrent::run([choice, output, cancel, recordingLengthMs] {
        return SubtitleAudioMixer::mix(choice.systemPath, choice.microphonePath, output, cancel.get(),
                                       recordingLengthMs);
    }));
}

void SubtitleGenerator::cancelMix()
{
    if (!m_mixWatcher)
        return;
    // Raised before the wait, which would otherwise last for the whole rest of the mix.
    m_mixCancel->store(true);
    // Cuts off the finished handler, which could otherwise carry a cancelled run on. That handler
    // would also have released the watcher, so this is done below instead.
    m_mixWatcher->disconnect(this);
    m_mixWatcher->waitForFinished();
    m_mixWatcher->deleteLater();
    m_mixWatcher = nullptr;
}

void SubtitleGenerator::continueWithSound(const QString& soundPath, bool temporary, const Run& run)
{
    // Must come before the new path is stored, or the mix just made would be deleted.
    removeTemporaryMix();
    // Only a mixed file is remembered for deletion; a recording of the project must never land in
    // m_tempMixPath.
    if (temporary)
        m_tempMixPath = soundPath;
    const QString output = m_metadata->assetsDir() + QStringLiteral("/out.srt");
    enterState(SubtitleState_CheckingModel, run.onStateChanged);
    // Checked before m_run is replaced, hence the failure goes to the run passed in.
    if (!QFileInfo::exists(soundPath)) {
        failRun(QStringLiteral("音频文件不存在: %1").arg(soundPath), run);
        return;
    }
    // The download's handlers and proceedWithTranscription take no arguments from here and read
    // these members, perhaps much later, so all three are set before the branch below.
    m_soundPath = soundPath;
    m_outputPath = output;
    m_run = run;
    const QString modelPath = getModelFilePath(run.modelType);
    if (QFileInfo::exists(modelPath)) {
        qDebug().noquote() << "模型文件已存在:" << modelPath;
        // With the model on disk, loading goes on inside this call; otherwise the downloader's
        // finished signal leads to the same method.
        proceedWithTranscription();
    } else {
        qDebug().noquote() << "模型文件不存在，开始下载:" << modelPath;
        downloadModel(run.modelType);
    }
}

void SubtitleGenerator::downloadModel(WhisperModelType modelType)
{
    enterState(SubtitleState_Downloading, m_run.onStateChanged);
    const QString target = getModelFilePath(modelType);
    const QString folder = QFileInfo(target).absolutePath();
    // mkpath also succeeds when the folder is already there, so only a real failure ends the run.
    if (!QDir().mkpath(folder)) {
        failRun(QStringLiteral("无法创建模型存储目录: %1").arg(folder), m_run);
        return;
    }
    const QString fileName = getModelFileName(modelType);
    // Digest and size limit are looked up by the bare file name, the same key that setModelSha256
    // takes.
    m_downloader->start(QUrl(getModelDownloadUrl(modelType)), target, m_catalog.sha256(fileName),
                        SpeechModelCatalog::maxBytes(fileName));
}

void SubtitleGenerator::onModelDownloadProgress(qlonglong bytesReceived, qlonglong bytesTotal)
{
    // 50 of 200 bytes give 25. A total of zero or below, as when the size is not known, gives 0
    // instead of a division by zero.
    const float percent = bytesTotal > 0 ? float(bytesReceived) / float(bytesTotal) * 100.0f : 0.0f;
    qDebug() << "下载进度:" << bytesReceived << "/" << bytesTotal << "(" << percent << "%)";
    emit modelDownloadProgress(bytesReceived, bytesTotal, percent);
    // Script numbers are doubles, so byte counts are converted; they stay exact up to 2^53.
    QmlCallback::call(m_run.onDownloadProgress,
                      {double(bytesReceived), double(bytesTotal), double(percent)});
}

bool SubtitleGenerator::ensurePlugin()
{
    // m_loader is set even when loading the plug-in then fails, which lets callers read
    // errorString() from it.
    if (!m_loader)
        m_loader = TranscriberLoader::instance();
    return m_loader->isLoaded() || m_loader->loadPlugin();
}

void SubtitleGenerator::proceedWithTranscription()
{
    // A copy, since a callback called from here on may start another run and overwrite m_run.
    const Run run = m_run;
    enterState(SubtitleState_LoadingModel, run.onStateChanged);
    if (!ensurePlugin()) {
        failRun(QStringLiteral("无法加载转录插件: %1").arg(m_loader->errorString()), run);
        return;
    }
    if (!m_loader->isAvailable()) {
        failRun(QStringLiteral("转录器实例不可用"), run);
        return;
    }
    const QString modelPath = getModelFilePath(run.modelType);
    if (!m_loader->loadModel(modelPath)) {
        failRun(QStringLiteral("无法加载 Whisper 模型: %1").arg(modelPath), run);
        return;
    }
    enterState(SubtitleState_Transcribing, run.onStateChanged);

    TranscribeConfig config;
    config.language = run.language;
    // One thread per logical processor Qt reports, for example 8 on a machine with eight.
    config.threadCount = QThread::idealThreadCount();

    // Connections left from an earlier run would deliver each signal twice.
    disconnectRun();
    // Made before transcribeAsync so that no early signal is lost. onProgress is captured by value
    // and thus stays that of this run.
    m_runConnections.append(connect(m_loader, &TranscriberLoader::progressChanged, this,
                                    [this, onProgress = run.onProgress](float progress) {
        m_progress = progress;
        emit subtitleProgressChanged(progress);
        QmlCallback::call(onProgress, {double(progress)});
    }));
    m_runConnections.append(connect(m_loader, &TranscriberLoader::transcriptionCompleted, this,
                                    [this](const TranscriptResult& result) { onTranscriptionCompleted(result); }));
    m_runConnections.append(connect(m_loader, &TranscriberLoader::transcriptionFailed, this,
                                    [this](const QString& error) { onTranscriptionFailed(error); }));

    qDebug().noquote() << "开始生成字幕，音频文件:" << m_soundPath;
    qDebug().noquote() << "语言:" << run.language;
    emit isSubtitleGeneratingChanged();
    m_loader->transcribeAsync(m_soundPath, config);
}

// The handles are kept because the slots are lambdas, which cannot be named in a disconnect call.
void SubtitleGenerator::disconnectRun()
{
    for (const QMetaObject::Connection& connection : std::as_const(m_runConnections))
        disconnect(connection);
    m_runConnections.clear();
}

void SubtitleGenerator::removeTemporaryMix()
{
    if (m_tempMixPath.isEmpty())
        return;
    if (QFile::exists(m_tempMixPath) && QFile::remove(m_tempMixPath))
        qDebug().noquote() << "已清理混音临时文件:" << m_tempMixPath;
    // Forgotten even if the removal failed, so there is no second attempt. Repeated calls, such as
    // the one failRun makes after this step, do nothing.
    m_tempMixPath.clear();
}

void SubtitleGenerator::onTranscriptionCompleted(const TranscriptResult& result)
{
    // Done first, so that a further signal from the loader cannot end the same run twice. The
    // temporary mix can go now because the transcriber has finished with it.
    disconnectRun();
    removeTemporaryMix();
    const Run run = m_run;
    if (!TranscriberLoader::saveToSRT(result, m_outputPath)) {
        failRun(QStringLiteral("保存字幕文件失败"), run);
        emit isSubtitleGeneratingChanged();
        return;
    }
    if (m_metadata) {
        SubtitleMetadata subtitle = m_metadata->subtitle();
        // A finished run switches subtitles on in the project, besides recording the path.
        subtitle.enabled = true;
        subtitle.srtPath = m_outputPath;
        m_metadata->setSubtitle(subtitle);
        m_metadata->save();
    }
    // The language comes from the result, not from the request, which may have been "auto".
    m_cues->setLanguage(result.language);
    // No speech found: the old cues must not stay on screen.
    if (!m_cues->loadFromSrtFile(m_outputPath)) {
        qDebug() << "SubtitleGenerator: 未识别到语音，字幕已清空";
        m_cues->clear();
    }
    emit subtitleFilePathChanged();
    // Entered once metadata and cues are in place, so onStateChanged and onSuccess can already
    // read the new subtitles.
    enterState(SubtitleState_Completed, run.onStateChanged);
    QmlCallback::call(run.onSuccess, {m_outputPath});
    emit subtitleGenerationCompleted(m_outputPath);
    emit isSubtitleGeneratingChanged();
}

// Ends the run in the same order as failRun. The cue model and "out.srt" are left alone, so
// subtitles from an earlier run stay loaded.
void SubtitleGenerator::onTranscriptionFailed(const QString& error)
{
    disconnectRun();
    removeTemporaryMix();
    qWarning().noquote() << "字幕生成失败:" << error;
    enterState(SubtitleState_Failed, m_run.onStateChanged);
    QmlCallback::call(m_run.onFailure, {error});
    emit subtitleGenerationFailed(error);
    emit isSubtitleGeneratingChanged();
}

// m_state tells which worker is active: the downloader, the mixer or the transcriber. Idle is
// entered with an empty callback, so this step is announced by subtitleStateChanged alone.
void SubtitleGenerator::cancelSubtitleGeneration()
{
    if (m_state == SubtitleState_Downloading) {
        m_downloader->cancel();
        // The run may have mixed its sound before the download began; that file is of no more use.
        removeTemporaryMix();
        enterState(SubtitleState_Idle, QJSValue());
        qDebug() << "已取消模型下载";
        return;
    }
    if (m_state == SubtitleState_Mixing && m_mixWatcher) {
        cancelMix();
        enterState(SubtitleState_Idle, QJSValue());
        qDebug() << "已取消字幕生成";
        return;
    }
    // Reached in the other states too: once the transcriber is available, a call after a finished
    // run turns Completed back into Idle.
    if (m_loader && m_loader->isAvailable()) {
        m_loader->cancel();
        enterState(SubtitleState_Idle, QJSValue());
        qDebug() << "已取消字幕生成";
    }
}

bool SubtitleGenerator::loadWhisperModel(const QString& modelPath)
{
    if (!ensurePlugin()) {
        qWarning().noquote() << "无法加载转录插件:" << m_loader->errorString();
        return false;
    }
    if (!m_loader->isAvailable()) {
        qWarning() << "转录器实例不可用";
        return false;
    }
    QString path = modelPath;
    // A path given by the caller is passed on as it is; only an empty one starts the search.
    if (path.isEmpty()) {
        // Only the installation's and the user's model folders are searched.
        const QStringList folders = {
            QCoreApplication::applicationDirPath() + QStringLiteral("/models"),
            QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/models")};
        const QStringList names = {QStringLiteral("ggml-base.bin"), QStringLiteral("ggml-small.bin"),
                                   QStringLiteral("ggml-medium.bin"), QStringLiteral("ggml-tiny.bin")};
        // The folder outranks the name: a ggml-tiny.bin beside the program is taken before a
        // ggml-base.bin in the user's folder. The isEmpty() test keeps the first hit while the
        // loops run on.
        for (const QString& folder : folders) {
            for (const QString& name : names) {
                const QString candidate = folder + QLatin1Char('/') + name;
                if (path.isEmpty() && QFileInfo::exists(candidate)) {
                    qDebug().noquote() << "找到 Whisper 模型:" << candidate;
                    path = candidate;
                }
            }
        }
        if (path.isEmpty()) {
            qWarning() << "未找到 Whisper 模型文件";
            return false;
        }
    }
    m_loadedModelPath = path;
    return m_loader->loadModel(path);
}

// Not a pure query: before the first use of the loader it loads the plug-in. Being const, it
// leaves m_loader unset for ensurePlugin to fill.
bool SubtitleGenerator::isTranscriberAvailable() const
{
    if (m_loader)
        return m_loader->isAvailable();
    return TranscriberLoader::instance()->loadPlugin();
}

void SubtitleGenerator::adjustSubtitleVerticalPosition(bool moveUp)
{
    if (!m_metadata) {
        qWarning() << "adjustSubtitleVerticalPosition: 元数据对象为空";
        return;
    }
    SubtitleMetadata subtitle = m_metadata->subtitle();
    const float y = subtitle.position.y;
    // Smaller y is higher up. Each call moves by 0.05 and stops at the edges: 0.03 moved up gives
    // 0, and 0.98 moved down gives 1.
    subtitle.position.y = moveUp ? std::max(y - 0.05f, 0.0f) : std::min(y + 0.05f, 1.0f);
    qDebug() << "调整字幕垂直位置:" << (moveUp ? "向上" : "向下") << "新位置 y =" << subtitle.position.y;
    m_metadata->setSubtitle(subtitle);
    m_metadata->save();
    emit subtitlePositionChanged();
}
