#pragma once

#include "subtitles/TranscribeConfig.h"
#include "subtitles/TranscribeStatus.h"
#include "subtitles/TranscriptResult.h"

#include <QObject>
#include <QStringList>

#include <atomic>
#include <thread>

// Stands in for the speech transcriber behind the plug-in's C entry points. Its "model" is a
// text file starting with "FAKEMODEL"; the lines after it script the transcription:
//   seg <startMs> <endMs> <text>   a segment of the result
//   echo                           a segment naming the language, thread count and sound file
//   delay <ms>                     work that long (cancellable)
//   fail <text>                    end with that failure
//   lang <code>                    the language reported
class WhisperTranscriber : public QObject
{
    Q_OBJECT

public:
    WhisperTranscriber();
    ~WhisperTranscriber() override;

    Q_INVOKABLE bool loadModel(const QString& modelPath);
    Q_INVOKABLE bool isModelLoaded() const { return !m_script.isEmpty(); }
    Q_INVOKABLE void transcribeAsync(const QString& audioPath, const TranscribeConfig& config);
    Q_INVOKABLE void cancel() { m_cancel = true; }

signals:
    void statusChanged(TranscribeStatus status);
    void progressChanged(float progress);
    void modelLoaded(bool success, QString error);
    void transcriptionCompleted(TranscriptResult result);
    void transcriptionFailed(QString error);

private:
    void setStatus(TranscribeStatus status);
    void work(QString audioPath, TranscribeConfig config, QStringList script);

    QStringList m_script;
    std::thread m_worker;
    std::atomic_bool m_cancel{false};
    std::atomic_bool m_running{false};
};
