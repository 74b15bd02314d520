/*
 * Presents subtitle creation to QML as one object with properties, invokable calls and signals. A
 * call to doGenerate is bundled into a Run, which is passed by reference through the early steps
 * and stored in m_run once the sound is settled. m_state follows the steps of the run, while
 * isSubtitleGenerating reports what the loader is doing. The downloader and the cue model are
 * children of this object; the metadata and the loader are only pointed to.
 */
#pragma once

#include "subtitles/SpeechModelCatalog.h"
#include "subtitles/SubtitleListModel.h"
#include "subtitles/TranscriptResult.h"

#include <QFutureWatcher>
#include <QJSValue>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <atomic>
#include <memory>

class ModelDownloader;
class RecordMetadata;
class TranscriberLoader;

// Turns a project's recorded speech into subtitles for the editor's QML: picks (or mixes) the
// recorded sound, makes sure the speech model is on disk, has the transcriber plug-in
// transcribe in the background, writes "out.srt" into the project's assets and loads it into
// the cue model it owns. Every step shows as a state; the outcome arrives by signals and by
// the callbacks of the run. Lives on the GUI thread.
class SubtitleGenerator : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the editing facade for its project")
    Q_PROPERTY(float subtitleProgress READ subtitleProgress NOTIFY subtitleProgressChanged)
    Q_PROPERTY(bool isSubtitleGenerating READ isSubtitleGenerating NOTIFY isSubtitleGeneratingChanged)
    Q_PROPERTY(QString modelStoragePath READ modelStoragePath WRITE setModelStoragePath NOTIFY modelStoragePathChanged)
    Q_PROPERTY(QString modelRepositoryUrl READ modelRepositoryUrl WRITE setModelRepositoryUrl NOTIFY modelRepositoryUrlChanged)
    Q_PROPERTY(SubtitleGenerationState subtitleState READ subtitleState NOTIFY subtitleStateChanged)
    Q_PROPERTY(QStringList optionLanguages READ optionLanguages CONSTANT)
    Q_PROPERTY(SubtitleListModel* subtitleListModel READ subtitleListModel NOTIFY subtitleListModelChanged)
    Q_PROPERTY(QString subtitleFilePath READ subtitleFilePath NOTIFY subtitleFilePathChanged)
    Q_PROPERTY(bool hasSubtitle READ hasSubtitle NOTIFY hasSubtitleChanged)
    Q_PROPERTY(bool canGenerateSubtitle READ canGenerateSubtitle CONSTANT)
    Q_PROPERTY(bool subtitleFeatureAvailable READ subtitleFeatureAvailable CONSTANT)

public:
    enum WhisperModelType {
        WhisperModel_Base = 0,
        WhisperModel_Small = 1,
        WhisperModel_Medium = 2,
    };
    Q_ENUM(WhisperModelType)

    enum SubtitleGenerationState {
        // enterState passes these numbers to onStateChanged as plain ints, so renumbering changes
        // what scripts receive. Idle is also the state after a cancel.
        SubtitleState_Idle = 0,
        // Entered only for the mixed source with both recordings present.
        SubtitleState_Mixing = 1,
        SubtitleState_CheckingModel = 2,
        // Skipped when the model file already exists.
        SubtitleState_Downloading = 3,
        SubtitleState_LoadingModel = 4,
        SubtitleState_Transcribing = 5,
        SubtitleState_Completed = 6,
        SubtitleState_Failed = 7,
    };
    Q_ENUM(SubtitleGenerationState)

    enum SubtitleAudioSource {
        // Also used for values outside this enum.
        AudioSource_Microphone = 0,
        AudioSource_System = 1,
        AudioSource_Mixed = 2,
    };
    Q_ENUM(SubtitleAudioSource)

    explicit SubtitleGenerator(RecordMetadata* metadata, QObject* parent = nullptr);
    ~SubtitleGenerator() override;

    // Without a mix or a download, the call runs on through loading the model before it returns,
    // so onStateChanged and onFailure may be called while the caller is still inside it. Success
    // arrives later, from the loader's signal.
    Q_INVOKABLE void doGenerate(const QString& language = QStringLiteral("auto"),
                                SubtitleGenerator::WhisperModelType modelType = WhisperModel_Base,
                                SubtitleGenerator::SubtitleAudioSource audioSource = AudioSource_Microphone,
                                const QJSValue& onProgress = QJSValue(),
                                const QJSValue& onSuccess = QJSValue(),
                                const QJSValue& onFailure = QJSValue(),
                                const QJSValue& onDownloadProgress = QJSValue(),
                                const QJSValue& onStateChanged = QJSValue());
    // Waits for the worker when a mix is running. It calls none of the run's callbacks itself.
    Q_INVOKABLE void cancelSubtitleGeneration();
    // Loads a model outside of a run and leaves m_state untouched. False when the plug-in, a model
    // file or the loading fails.
    Q_INVOKABLE bool loadWhisperModel(const QString& modelPath = QString());
    Q_INVOKABLE bool isTranscriberAvailable() const;
    Q_INVOKABLE void adjustSubtitleVerticalPosition(bool moveUp);

    // The last value the loader sent; it stays after the run until the next one reports progress.
    float subtitleProgress() const { return m_progress; }
    bool isSubtitleGenerating() const;
    QString modelStoragePath() const { return m_modelStoragePath; }
    void setModelStoragePath(const QString& path);
    QString modelRepositoryUrl() const { return m_catalog.repositoryUrl(); }
    void setModelRepositoryUrl(const QString& url);
    SubtitleGenerationState subtitleState() const { return m_state; }
    QStringList optionLanguages() const { return m_languages; }
    SubtitleListModel* subtitleListModel() const { return m_cues; }
    QString subtitleFilePath() const;
    bool hasSubtitle() const;
    bool canGenerateSubtitle() const;
    // True for a project that already has cues even if its microphone recording is gone.
    bool subtitleFeatureAvailable() const { return hasSubtitle() || canGenerateSubtitle(); }

    // The expected SHA-256 of a model file; the built-in table covers the published files.
    void setModelSha256(const QString& fileName, const QByteArray& hexDigest);
    void setDownloadStallTimeout(int ms);

    QString getModelFileName(WhisperModelType modelType) const;
    QString getModelFilePath(WhisperModelType modelType) const;
    QString getModelDownloadUrl(WhisperModelType modelType) const;

    // Which recorded file a source uses; mixing is needed when both recordings exist for the
    // mixed source. Empty path: nothing to transcribe.
    struct SoundChoice {
        QString path;
        // When true, path holds the system recording, and the two paths below are the inputs of
        // the mix.
        bool needsMix = false;
        // Copied from the metadata whether or not the file exists; path is the one that was
        // checked.
        QString systemPath;
        QString microphonePath;
    };
    SoundChoice prepareAudioForSubtitle(SubtitleAudioSource source) const;

    static QStringList languageList();

signals:
    void subtitleProgressChanged(float progress);
    void isSubtitleGeneratingChanged();
    void subtitleGenerationCompleted(QString srtPath);
    void subtitleGenerationFailed(QString error);
    void modelStoragePathChanged();
    void subtitleStateChanged(SubtitleGenerator::SubtitleGenerationState state);
    // percent runs from 0 to 100 and stays 0 while the total is not known.
    void modelDownloadProgress(qlonglong bytesReceived, qlonglong bytesTotal, float percent);
    void hasSubtitleChanged();
    void subtitleListModelChanged();
    void subtitleFilePathChanged();
    void subtitlePositionChanged();
    void modelRepositoryUrlChanged();

public slots:
    void onModelDownloadProgress(qlonglong bytesReceived, qlonglong bytesTotal);

private:
    // What one doGenerate call was given, apart from the audio source. Copied by value so that a
    // pending mix keeps its own callbacks.
    struct Run {
        QString language;
        WhisperModelType modelType = WhisperModel_Base;
        QJSValue onProgress;
        QJSValue onSuccess;
        QJSValue onFailure;
        QJSValue onDownloadProgress;
        QJSValue onStateChanged;
    };

    void enterState(SubtitleGenerationState state, const QJSValue& onStateChanged);
    void failRun(const QString& message, const Run& run);
    void startMix(const SoundChoice& choice, const Run& run);
    void continueWithSound(const QString& soundPath, bool temporary, const Run& run);
    void downloadModel(WhisperModelType modelType);
    void proceedWithTranscription();
    void onTranscriptionCompleted(const TranscriptResult& result);
    void onTranscriptionFailed(const QString& error);
    void disconnectRun();
    void removeTemporaryMix();
    void cancelMix();
    bool ensurePlugin();

    // Not owned and may be null; methods that can be called without a project check it first.
    RecordMetadata* m_metadata;
    QStringList m_languages;
    // Null until ensurePlugin first asks for the instance; never deleted here.
    TranscriberLoader* m_loader = nullptr;
    QString m_loadedModelPath;
    float m_progress = 0.0f;
    ModelDownloader* m_downloader;
    SpeechModelCatalog m_catalog;
    QString m_modelStoragePath;
    SubtitleGenerationState m_state = SubtitleState_Idle;
    // Set by continueWithSound, so during a mix it still holds the previous run.
    Run m_run;
    QString m_soundPath;
    QString m_outputPath;
    SubtitleListModel* m_cues;
    // Non-empty only while a mixed file awaits deletion. Whatever is stored here gets removed from
    // disk.
    QString m_tempMixPath;
    // The loader connections of one transcription, replaced as a group by the next.
    QList<QMetaObject::Connection> m_runConnections;
    // Non-null only while a mix is pending; cleared by its finished handler or by cancelMix.
    QFutureWatcher<bool>* m_mixWatcher = nullptr;
    // Made new for each mix and shared with its worker; valid whenever m_mixWatcher is set.
    std::shared_ptr<std::atomic_bool> m_mixCancel;
};
