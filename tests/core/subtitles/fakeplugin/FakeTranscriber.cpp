/*
 * Plays a script instead of recognising speech. loadModel() reads the script from the model file,
 * and transcribeAsync() starts a thread in which work() carries out a copy of it line by line and
 * reports by signals. Two atomic flags are shared between caller and thread: m_cancel asks the
 * thread to stop, and m_running refuses a second run meanwhile. A run that has started ends with
 * either transcriptionCompleted or transcriptionFailed.
 */
#include "FakeTranscriber.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <chrono>

WhisperTranscriber::WhisperTranscriber()
{
    // Signals sent from the worker thread reach receivers in other threads through queued
    // connections, which need the argument types registered.
    qRegisterMetaType<TranscriptResult>("TranscriptResult");
    qRegisterMetaType<TranscriptSegment>("TranscriptSegment");
    qRegisterMetaType<TranscribeStatus>("TranscribeStatus");
    qRegisterMetaType<TranscribeConfig>("TranscribeConfig");
}

WhisperTranscriber::~WhisperTranscriber()
{
    // Destroying a joinable std::thread ends the program, so a running delay is cut short and the
    // thread awaited while the members it uses still exist.
    m_cancel = true;
    if (m_worker.joinable())
        m_worker.join();
}

void WhisperTranscriber::setStatus(TranscribeStatus status)
{
    emit statusChanged(status);
}

bool WhisperTranscriber::loadModel(const QString& modelPath)
{
    setStatus(Status_LoadingModel);
    // Cleared first, so that after a failed load isModelLoaded() is false even if an earlier model
    // was loaded.
    m_script.clear();
    QFile file(modelPath);
    if (!file.open(QIODevice::ReadOnly) || !file.readLine().startsWith("FAKEMODEL")) {
        setStatus(Status_Failed);
        emit modelLoaded(false, QStringLiteral("not a model"));
        return false;
    }
    m_script = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Keeps the list non-empty for a model without script lines, since an empty list means not
    // loaded. work() matches it to no command and passes over it.
    m_script.prepend(QStringLiteral("#loaded"));
    setStatus(Status_Idle);
    emit modelLoaded(true, QString());
    return true;
}

void WhisperTranscriber::transcribeAsync(const QString& audioPath, const TranscribeConfig& config)
{
    if (m_script.isEmpty()) {
        emit transcriptionFailed(QStringLiteral("模型未加载"));
        return;
    }
    if (m_running) {
        emit transcriptionFailed(QStringLiteral("已有转录任务正在进行中"));
        return;
    }
    // The last run is over but its thread may still be joinable, and assigning to a joinable
    // std::thread ends the program.
    if (m_worker.joinable())
        m_worker.join();
    m_cancel = false;
    m_running = true;
    m_worker = std::thread(&WhisperTranscriber::work, this, audioPath, config, m_script);
}

void WhisperTranscriber::work(QString audioPath, TranscribeConfig config, QStringList script)
{
    setStatus(Status_Transcribing);
    emit progressChanged(0.0f);
    TranscriptResult result;
    result.language = QStringLiteral("unknown");
    QString failure;
    if (!QFileInfo(audioPath).isFile())
        failure = QStringLiteral("无法读取音频文件");
    for (const QString& line : std::as_const(script)) {
        if (!failure.isEmpty())
            break;
        const QString command = line.section(QLatin1Char(' '), 0, 0);
        if (command == QLatin1String("seg")) {
            TranscriptSegment segment;
            segment.startMs = line.section(QLatin1Char(' '), 1, 1).toLongLong();
            segment.endMs = line.section(QLatin1Char(' '), 2, 2).toLongLong();
            segment.text = line.section(QLatin1Char(' '), 3);
            result.segments.append(segment);
        } else if (command == QLatin1String("echo")) {
            TranscriptSegment segment;
            segment.startMs = 0;
            segment.endMs = 500;
            segment.text = QStringLiteral("language=%1 threads=%2 sound=%3 reserved=%4,%5,%6")
                               .arg(config.language)
                               .arg(config.threadCount)
                               .arg(QFileInfo(audioPath).fileName())
                               .arg(config.reservedInt1)
                               .arg(config.reservedInt2)
                               .arg(config.reservedFlag2);
            result.segments.append(segment);
        } else if (command == QLatin1String("delay")) {
            const int ms = line.section(QLatin1Char(' '), 1, 1).toInt();
            // With "delay 100" this reports 0.0, 0.1 and so on up to 0.9. With 0 the loop is
            // skipped, and with it the division by ms.
            for (int waited = 0; waited < ms && !m_cancel; waited += 10) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                emit progressChanged(float(waited) / float(ms));
            }
        } else if (command == QLatin1String("fail")) {
            failure = line.section(QLatin1Char(' '), 1);
        } else if (command == QLatin1String("lang")) {
            result.language = line.section(QLatin1Char(' '), 1, 1);
        }
        if (m_cancel)
            break;
    }
    if (m_cancel) {
        setStatus(Status_Cancelled);
        m_running = false;
        emit transcriptionFailed(QStringLiteral("转录已取消"));
        return;
    }
    if (!failure.isEmpty()) {
        setStatus(Status_Failed);
        m_running = false;
        emit transcriptionFailed(failure);
        return;
    }
    emit progressChanged(1.0f);
    result.success = true;
    setStatus(Status_Completed);
    // Cleared before the closing signal, so a receiver in another thread that starts the next run
    // is not refused as busy.
    m_running = false;
    emit transcriptionCompleted(result);
}
