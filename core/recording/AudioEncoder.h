#pragma once

#include "capture/AudioBlockPlacement.h"
#include "capture/AudioData.h"
#include "recording/AudioEncoderConfig.h"
#include "capture/AudioFormat.h"
#include "recording/AudioFrameData.h"
#include "recording/AudioSampleFifo.h"
#include "recording/MediaFileWriter.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QWaitCondition>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

class QThread;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;

// Encodes the sound blocks of one source into one AAC file. Blocks are handed in on the GUI
// thread and queued; the worker thread "AudioEncoderThread" converts and encodes them. Each
// block is placed on the file's timeline by the recording clock, so sample 0 is the
// recording's start and a lost block or a pause never shifts the sound after it.
class AudioEncoder : public QObject
{
    Q_OBJECT

public:
    explicit AudioEncoder(QObject* parent = nullptr);
    ~AudioEncoder() override;

    bool initialize(const AudioEncoderConfig& config, const AudioFormat& inputFormat);
    bool start();
    // recordTimeMs: the recording time (pauses left out) at the moment of the call.
    void submitAudioData(const AudioData& data, qint64 recordTimeMs);
    void pause();
    void resume();
    // Enables placing blocks by the recording clock; the session calls it right before start().
    void setRecordStartTime(std::chrono::steady_clock::time_point start);
    void stop();

signals:
    void initialized(bool success, QString codecName);
    void frameEncoded(qlonglong timestamp);
    void encodingError(QString error);
    void encodingFinished();

public slots:
    // The worker routine; run only by the worker thread.
    void processEncodingQueue();

private:
    bool initializeFFmpeg();
    bool createOutputFile();
    bool setUpResampler(const AudioFormat& format, const char* context);
    bool ensureInputResamplerForFormat(const AudioFormat& format);
    void processBlock(const AudioFrameData& block, bool live);
    void placeBlock(const AudioFrameData& block);
    void encodeWholeFrames(bool live, qint64 timestampMs);
    void finishStream();
    bool encodeFrame(AVFrame* frame);
    void flushEncoder();
    void cleanup();
    QString codecName() const;

    AudioEncoderConfig m_config;
    AudioFormat m_inputFormat;

    AVCodecContext* m_codecContext = nullptr;
    MediaFileWriter m_writer;
    AVFrame* m_frame = nullptr;
    AVPacket* m_packet = nullptr;
    AudioSampleFifo m_samples;
    int m_frameSize = 1024;

    std::unique_ptr<QThread> m_thread;
    QList<std::shared_ptr<AudioFrameData>> m_queue;
    QMutex m_mutex;
    QWaitCondition m_condition;

    std::atomic<bool> m_running{false};
    std::atomic<bool> m_initialized{false};
    std::atomic<bool> m_paused{false};
    std::atomic<qint64> m_encodedFrames{0};
    std::atomic<bool> m_finishReported{false};

    qint64 m_nextPts = 0; // output samples
    std::chrono::steady_clock::time_point m_recordStart;
    std::atomic<bool> m_recordStartSet{false};
    bool m_firstBlockPlaced = false;
    std::optional<AudioBlockPlacement> m_placement; // in output samples
};
