#include "capture/linux/PulseAudioCapture.h"

#include "capture/linux/PulseAppStreamFollower.h"
#include "capture/linux/PulseConnection.h"
#include "capture/linux/PulseDeviceLists.h"
#include "capture/linux/PulseRecordStream.h"
#include "capture/linux/PulseServerSnapshot.h"

#include <QDebug>

#include <pulse/sample.h>

#include <functional>

namespace {
// Each waiting step of a start gives up after this long.
constexpr int kStepTimeoutMs = 5000;

pa_sample_spec sampleSpecOf(pa_sample_format_t format)
{
    pa_sample_spec sampleSpec;
    sampleSpec.format = format;
    sampleSpec.rate = 48000;
    sampleSpec.channels = 2;
    return sampleSpec;
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

qint64 msOf(qint64 usec)
{
    return (usec + 500) / 1000;
}
} // namespace

PulseAudioCapture::PulseAudioCapture(AudioCapture::CaptureType type, QObject* parent)
    : AudioCapture(parent, true)
{
    m_captureType = type;
    m_recordEnabled = enabledRecord();
    connect(this, &AudioCapture::enabledRecordChanged, this,
            [this] { m_recordEnabled = enabledRecord(); }, Qt::DirectConnection);
}

PulseAudioCapture::~PulseAudioCapture()
{
    stop();
    cleanup();
}

bool PulseAudioCapture::start(const QString& deviceId)
{
    std::lock_guard lock(m_mutex);
    if (m_capturing) {
        qWarning() << "[PulseAudioCapture] 已在捕获中";
        return false;
    }
    m_processMode = false;
    m_targetPid = 0;
    m_deviceId = deviceId;
    const bool started = m_captureType == Microphone ? startMicrophoneCapture(deviceId)
                                                     : startSystemAudioCapture(deviceId, 0, false);
    if (!started)
        return false;
    m_capturing = true;
    emit captureStarted();
    return true;
}

bool PulseAudioCapture::startWithProcess(uint pid)
{
    if (m_captureType == Microphone) {
        emit captureError(QStringLiteral("Linux 麦克风模式不支持按进程捕获"));
        return false;
    }
    if (pid == 0) {
        emit captureError(QStringLiteral("无效的目标进程 ID"));
        return false;
    }
    std::lock_guard lock(m_mutex);
    if (m_capturing) {
        qWarning() << "[PulseAudioCapture] 已在捕获中";
        return false;
    }
    m_processMode = true;
    m_targetPid = pid;
    m_deviceId.clear();
    if (!startSystemAudioCapture(QString(), pid, true))
        return false;
    m_capturing = true;
    emit captureStarted();
    return true;
}

bool PulseAudioCapture::supportsProcessCapture() const
{
    return m_captureType == SystemAudio;
}

void PulseAudioCapture::stop()
{
    std::lock_guard lock(m_mutex);
    if (!m_capturing)
        return;
    cleanup();
    m_capturing = false;
    emit captureStopped();
}

bool PulseAudioCapture::isCapturing() const
{
    return m_capturing;
}

AudioFormat PulseAudioCapture::format() const
{
    std::lock_guard lock(m_formatMutex);
    return m_format;
}

bool PulseAudioCapture::hasEstablishedInputFormat() const
{
    return m_inputFormatEstablished;
}

QList<AudioDeviceInfo*> PulseAudioCapture::getAvailableDevices(AudioCapture::CaptureType type)
{
    return PulseDeviceLists::devices(type);
}

QList<AudioAppInfo*> PulseAudioCapture::getAvailableAudioApps()
{
    return PulseDeviceLists::audioApps();
}

AudioFormat PulseAudioCapture::audioFormatFromSampleSpec(const pa_sample_spec* sampleSpec)
{
    AudioFormat format;
    if (!sampleSpec)
        return format;
    format.sampleRate = sampleSpec->rate > 0 ? int(sampleSpec->rate) : 48000;
    format.channels = sampleSpec->channels > 0 ? int(sampleSpec->channels) : 2;
    const bool known = sampleSpec->format >= 0 && sampleSpec->format < PA_SAMPLE_MAX;
    format.bitsPerSample = known ? int(pa_sample_size_of_format(sampleSpec->format) * 8) : 16;
    format.isFloat = sampleSpec->format == PA_SAMPLE_FLOAT32LE || sampleSpec->format == PA_SAMPLE_FLOAT32BE;
    // The server always delivers interleaved frames.
    format.isNonInterleaved = false;
    return format;
}

bool PulseAudioCapture::connectServer(const QString& threadName, QString* error)
{
    m_connection = std::make_unique<PulseConnection>(threadName);
    return m_connection->connect(kStepTimeoutMs, error);
}

bool PulseAudioCapture::failStart(const QString& message)
{
    cleanup();
    emit captureError(message);
    return false;
}

// One stream from one source: where to find the source, and what each failing step reports
// ("%1", where a text has it, is the reason).
struct PulseAudioCapture::SourcePlan
{
    QString threadName;
    QString streamName;
    bool floatSamples = false;
    bool fromMicrophone = false;
    // The source to record, or empty when the server has none that fits.
    std::function<QString(const PulseServerSnapshot&)> pickSource;
    QString serverFailed;
    QString noSource;
    QString connectFailed;
    QString notReady;
};

bool PulseAudioCapture::startSourceCapture(const SourcePlan& plan)
{
    auto failWith = [this](const QString& text, const QString& reason) {
        return failStart(text.contains(QLatin1String("%1")) ? text.arg(reason) : text);
    };
    QString error;
    PulseServerSnapshot server;
    if (!connectServer(plan.threadName, &error)
        || !PulseServerSnapshot::read(*m_connection, kStepTimeoutMs, &server, &error))
        return failWith(plan.serverFailed, error);
    const QString sourceName = plan.pickSource(server);
    if (sourceName.isEmpty())
        return failStart(plan.noSource);

    bool connected = false;
    {
        PulseConnection::Locker lock(*m_connection);
        m_stream = std::make_unique<PulseRecordStream>(
            *m_connection, plan.streamName, sampleSpecOf(plan.floatSamples ? PA_SAMPLE_FLOAT32LE : PA_SAMPLE_S16LE));
        m_stream->setDataHandler([this, fromMicrophone = plan.fromMicrophone](
                                     const void* data, std::size_t bytes, const pa_sample_spec& sampleSpec,
                                     qint64 endUsec) {
            processStreamData(data, bytes, sampleSpec, fromMicrophone, msOf(endUsec));
        });
        m_stream->setEndHandler([this](bool failed, const QString& reason) {
            handleCaptureError(failed ? QStringLiteral("PulseAudio stream error: %1").arg(reason)
                                      : QStringLiteral("PulseAudio stream stopped"));
        });
        m_stream->setKeepEarliestPlacement(server.isPipeWire());
        connected = m_stream->connectSource(sourceName, PulseRecordStream::kWholeSource, &error);
    }
    // Failures are handled outside the lock: cleaning up stops the event thread.
    if (!connected)
        return failWith(plan.connectFailed, error);
    if (!m_stream->waitReady(kStepTimeoutMs, &error))
        return failWith(plan.notReady, error);
    return true;
}

bool PulseAudioCapture::startMicrophoneCapture(const QString& deviceId)
{
    SourcePlan plan;
    plan.threadName = QStringLiteral("com.korvanta.audio.mic");
    plan.streamName = QStringLiteral("Korvanta microphone");
    plan.fromMicrophone = true;
    // An unknown id never falls back to the default, and a monitor is no microphone: the
    // server names a sink's monitor as default source when there is no microphone.
    plan.pickSource = [deviceId](const PulseServerSnapshot& server) {
        const QString name = deviceId.isEmpty() ? server.defaultSourceName : deviceId;
        const PulseServerSnapshot::Source* source = server.sourceNamed(name);
        return source && !source->isMonitor ? name : QString();
    };
    plan.serverFailed = QStringLiteral("创建麦克风输入失败: %1");
    plan.noSource = QStringLiteral("未找到可用麦克风设备");
    plan.connectFailed = QStringLiteral("创建麦克风输入失败: %1");
    plan.notReady = QStringLiteral("麦克风会话启动失败");
    return startSourceCapture(plan);
}

bool PulseAudioCapture::startSystemAudioCapture(const QString& deviceId, uint pid, bool perProcess)
{
    // The device id is kept but not used: system sound is the default output's mix.
    Q_UNUSED(deviceId);
    if (perProcess)
        return startProcessCapture(pid);
    SourcePlan plan;
    plan.threadName = QStringLiteral("com.korvanta.audio.system");
    plan.streamName = QStringLiteral("Korvanta system sound");
    plan.floatSamples = true;
    plan.pickSource = [](const PulseServerSnapshot& server) {
        const PulseServerSnapshot::Sink* sink = server.sinkNamed(server.defaultSinkName);
        return sink ? sink->monitorSourceName : QString();
    };
    plan.serverFailed = QStringLiteral("获取共享内容失败: %1");
    plan.noSource = QStringLiteral("未找到可用输出设备，无法采集系统音频");
    plan.connectFailed = QStringLiteral("添加系统音频输出失败: %1");
    plan.notReady = QStringLiteral("启动系统音频捕获失败: %1");
    return startSourceCapture(plan);
}

bool PulseAudioCapture::startProcessCapture(uint pid)
{
    QString error;
    if (!connectServer(QStringLiteral("com.korvanta.audio.system"), &error))
        return failStart(QStringLiteral("获取共享内容失败: %1").arg(error));

    m_follower = std::make_unique<PulseAppStreamFollower>(
        *m_connection, pid, [this](const QByteArray& samples, const pa_sample_spec& sampleSpec, qint64 endUsec) {
            processStreamData(samples.constData(), std::size_t(samples.size()), sampleSpec, false, msOf(endUsec));
        });
    // Subscribed before the snapshot, so a stream opened in between is still followed.
    PulseServerSnapshot server;
    if (!m_follower->subscribe(kStepTimeoutMs, &error)
        || !PulseServerSnapshot::read(*m_connection, kStepTimeoutMs, &server, &error))
        return failStart(QStringLiteral("获取共享内容失败: %1").arg(error));

    // Only this process's sound: never the whole system's instead.
    if (server.sinkInputsOfProcess(pid).isEmpty() && !server.hasClientOfProcess(pid))
        return failStart(QStringLiteral("未找到目标应用进程: %1").arg(pid));

    {
        PulseConnection::Locker lock(*m_connection);
        m_connection->setLostHandler([this](const QString& reason) {
            handleCaptureError(QStringLiteral("PulseAudio stream error: %1").arg(reason));
        });
    }
    if (!m_follower->start(server, kStepTimeoutMs, &error))
        return failStart(QStringLiteral("启动系统音频捕获失败: %1").arg(error));
    return true;
}

void PulseAudioCapture::cleanup()
{
    if (m_connection) {
        {
            PulseConnection::Locker lock(*m_connection);
            if (m_stream)
                m_stream->detach();
            if (m_follower) {
                // What the streams delivered is not lost with them.
                m_follower->flush();
                m_follower->detach();
            }
            m_connection->setLostHandler(nullptr);
        }
        m_connection->disconnect();
    }
    m_stream.reset();
    m_follower.reset();
    m_connection.reset();
    m_processMode = false;
    m_targetPid = 0;
    m_inputFormatEstablished = false;
}

void PulseAudioCapture::processStreamData(const void* data, std::size_t bytes,
                                          const pa_sample_spec& sampleSpec, bool fromMicrophone, qint64 recordedAtMs)
{
    // A gap the server reports stands as silence, so the time line stays whole.
    QByteArray silence;
    if (!data) {
        silence = QByteArray(qsizetype(bytes), '\0');
        data = silence.constData();
    }
    const AudioBlockConverter::Buffer buffer{data, qsizetype(bytes)};
    processAudioBuffers({&buffer, 1}, audioFormatFromSampleSpec(&sampleSpec), fromMicrophone, recordedAtMs);
}

void PulseAudioCapture::processAudioBuffers(std::span<const AudioBlockConverter::Buffer> buffers,
                                            const AudioFormat& streamFormat, bool fromMicrophone,
                                            qint64 recordedAtMs)
{
    if (!m_capturing)
        return;
    {
        std::lock_guard lock(m_formatMutex);
        m_format = streamFormat;
    }
    AudioBlockConverter::Result converted = AudioBlockConverter::convert(buffers, streamFormat);
    if (converted.bytes.isEmpty())
        return;
    if (!m_recordEnabled)
        converted.bytes.fill('\0');
    const AudioData block = AudioBlockConverter::makeBlock(converted.bytes, streamFormat, recordedAtMs);
    if (block.sampleCount == 0)
        return;
    if (!m_inputFormatEstablished.exchange(true)) {
        qInfo().noquote() << QStringLiteral("[PulseAudioCapture][") + (fromMicrophone ? "mic" : "system")
                                 + "] first packet format: " + "sampleRate="
                                 + QString::number(streamFormat.sampleRate)
                                 + ", channels=" + QString::number(streamFormat.channels)
                                 + ", bits=" + QString::number(streamFormat.bitsPerSample)
                                 + ", isFloat=" + boolText(streamFormat.isFloat)
                                 + ", isNonInterleaved=" + boolText(streamFormat.isNonInterleaved)
                                 + ", convertedFromPlanar=" + boolText(converted.convertedFromPlanar)
                                 + ", bytes=" + QString::number(block.data.size())
                                 + ", sampleCount=" + QString::number(block.sampleCount);
        emit inputFormatEstablished();
    }
    emit audioCaptured(block);
}

void PulseAudioCapture::handleCaptureError(const QString& message)
{
    qWarning() << "[PulseAudioCapture]" << message;
    emit captureError(message);
}
