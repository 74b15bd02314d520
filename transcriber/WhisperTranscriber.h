#pragma once

#include "TranscribeConfig.h"
#include "TranscribeStatus.h"
#include "TranscriptResult.h"
#include "TranscriptSegment.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <span>
#include <vector>

class QThread;
struct whisper_context;
struct whisper_state;

// Holds at most one whisper.cpp model and turns the sound of a media file into timed text
// segments, each transcription on a thread of its own. The core library reaches it only by
// meta-object names, so the order of signals and invokables below is part of the interface.
class WhisperTranscriber : public QObject {
    Q_OBJECT
    Q_PROPERTY(TranscribeStatus status READ status NOTIFY statusChanged)
    Q_PROPERTY(float progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(bool isModelLoaded READ isModelLoaded NOTIFY modelLoadedChanged)

public:
    explicit WhisperTranscriber(QObject* parent = nullptr);
    ~WhisperTranscriber() override;

    TranscribeStatus status() const { return m_status.load(); }
    float progress() const { return m_progress.load(); }

    Q_INVOKABLE bool loadModel(const QString& modelPath);
    Q_INVOKABLE void loadModelAsync(const QString& modelPath);
    Q_INVOKABLE void unloadModel();
    Q_INVOKABLE bool isModelLoaded() const;
    Q_INVOKABLE QString currentModelPath() const;
    Q_INVOKABLE void transcribeAsync(const QString& audioPath, const TranscribeConfig& config = TranscribeConfig());
    Q_INVOKABLE void cancel();

    // The whole transcription on the calling thread.
    TranscriptResult transcribeSync(const QString& audioPath, const TranscribeConfig& config = TranscribeConfig());
    // Recognition of 16 kHz mono samples the caller already holds.
    TranscriptResult transcribeFromPCM(const float* samples, int count, const TranscribeConfig& config);

    static bool saveToSRT(const TranscriptResult& result, const QString& path);
    static bool saveToVTT(const TranscriptResult& result, const QString& path);
    static QStringList availableModels(const QString& folder);
    static QStringList supportedLanguages();

signals:
    void statusChanged(TranscribeStatus status);
    void progressChanged(float progress);
    void modelLoadedChanged(bool loaded);
    void modelLoaded(bool success, QString error);
    void transcriptionCompleted(TranscriptResult result);
    void transcriptionFailed(QString error);
    void segmentReady(TranscriptSegment segment);

private:
    bool loadAudioFile(const QString& path, std::vector<float>& samples);
    bool decodeAudioWithFFmpeg(const QString& path, std::vector<float>& samples);
    TranscriptResult processTranscription(std::span<const float> samples, const TranscribeConfig& config);
    static void whisperProgressCallback(whisper_context* context, whisper_state* state, int percent, void* userData);
    static bool whisperAbortCallback(void* userData);

    void setStatus(TranscribeStatus status);
    void setProgress(float progress);
    void startWorker(std::function<void()> body);
    void freeContext();

    whisper_context* m_context = nullptr;          // written under m_recognitionMutex
    std::atomic<bool> m_hasContext{false};         // read without the mutex
    std::atomic<TranscribeStatus> m_status{Status_Idle};
    std::atomic<float> m_progress{0.f};
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_busy{false};               // a transcription was accepted and runs
    QString m_lastError;                           // guarded by m_recognitionMutex
    QString m_modelPath;                           // guarded by m_stateMutex
    mutable QMutex m_stateMutex;
    QMutex m_recognitionMutex;
    QMutex m_workersMutex;
    QList<QThread*> m_workers;
};
