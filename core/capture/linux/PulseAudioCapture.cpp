#include "capture/linux/PulseAudioCapture.h"

#include "capture/AudioClockMixer.h"
#include "capture/WallClock.h"
#include "capture/linux/PulseAppStreamFollower.h"
#include "capture/linux/PulseConnection.h"
#include "capture/linux/PulseDeviceLists.h"
#include "capture/linux/PulseReconnector.h"
#include "capture/linux/PulseRecordStream.h"
#include "capture/linux/PulseServerSnapshot.h"

#include <QDebug>

#include <pulse/sample.h>

#include <algorithm>
#include <functional>
#include <utility>

namespace {
// Each waiting step of a start gives up after this long; of an attempt to connect again,
// sooner, so that the next attempt follows soon.
constexpr int kStepTimeoutMs = 5000;
constexpr int kAgainStepTimeoutMs = 2000;
// After the server went away, it is asked again this often.
constexpr int kRetryMs = 250;

// Rate and channel count are fixed and the server converts to them, so only the sample format
// varies: a frame is 4 bytes as S16 and 8 bytes as float.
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

// Rounds to the nearest millisecond, halves upwards: 1499 gives 1, 1500 gives 2.
qint64 msOf(qint64 usec)
{
    return (usec + 500) / 1000;
}
} // namespace

PulseAudioCapture::PulseAudioCapture(AudioCapture::CaptureType type, QObject* parent)
    : AudioCapture(parent, true)
{
    m_captureType = type;
    m_reconnector = std::make_unique<PulseReconnector>(
        type == Microphone ? QStringLiteral("pulse.mic.again") : QStringLiteral("pulse.snd.again"), kRetryMs,
        PulseReconnector::Steps{[this] { fillSilence(); }, [this] { return reconnect(); }});
    m_recordEnabled = enabledRecord();
    connect(this, &AudioCapture::enabledRecordChanged, this,
            [this] { m_recordEnabled = enabledRecord(); }, Qt::DirectConnection);
}

PulseAudioCapture::~PulseAudioCapture()
{
    stop();
    m_reconnector->close();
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
    m_lossReported = false;
    m_soundEndUsec = 0;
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
    m_lossReported = false;
    m_soundEndUsec = 0;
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
    m_reconnector->close();
    // The sound lasts until the stop, whether a server answers or not.
    if (isSoundMissing())
        fillSilence();
    cleanup();
    m_capturing = false;
    setSoundMissing(false);
    emit captureStopped();
}

bool PulseAudioCapture::isCapturing() const
{
    return m_capturing;
}

AudioFormat PulseAudioCapture::format() const
{
    // The event thread rewrites m_format with each block it processes, so the copy is taken under
    // its own mutex rather than m_mutex, which a start may hold for seconds.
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
    // A zero rate or channel count is replaced by the default, so neither field is ever zero.
    format.sampleRate = sampleSpec->rate > 0 ? int(sampleSpec->rate) : 48000;
    format.channels = sampleSpec->channels > 0 ? int(sampleSpec->channels) : 2;
    // The size lookup needs a valid format, hence the range check first. It returns bytes: S16LE
    // gives 2 * 8 = 16 bits, FLOAT32LE 4 * 8 = 32, and an unknown format falls back to 16.
    const bool known = sampleSpec->format >= 0 && sampleSpec->format < PA_SAMPLE_MAX;
    format.bitsPerSample = known ? int(pa_sample_size_of_format(sampleSpec->format) * 8) : 16;
    format.isFloat = sampleSpec->format == PA_SAMPLE_FLOAT32LE || sampleSpec->format == PA_SAMPLE_FLOAT32BE;
    // The server always delivers interleaved frames.
    format.isNonInterleaved = false;
    return format;
}

bool PulseAudioCapture::connectServer(const QString& threadName, bool again, QString* error)
{
    m_connection = std::make_unique<PulseConnection>(threadName);
    // A stop while the server is asked again ends the question at once.
    if (again && !m_reconnector->watch(m_connection.get())) {
        *error = QStringLiteral("interrupted");
        return false;
    }
    return m_connection->connect(again ? kAgainStepTimeoutMs : kStepTimeoutMs, error);
}

bool PulseAudioCapture::finishStart(const QString& failure)
{
    if (!failure.isEmpty()) {
        cleanup();
        emit captureError(failure);
        return false;
    }
    m_reconnector->open();
    // A loss during the start was reported before the reconnector took it.
    if (m_lossReported)
        m_reconnector->trigger();
    return true;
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
    // After the server went away, when the source picked is not there: the one to record
    // instead (empty: none), and what the log says of it.
    std::function<QString(const PulseServerSnapshot&)> fallbackSource;
    QString fallbackNote;
    QString serverFailed;
    QString noSource;
    QString connectFailed;
    QString notReady;
};

QString PulseAudioCapture::openSource(const SourcePlan& plan, bool again)
{
    auto failWith = [this](const QString& text, const QString& reason) {
        dropLink();
        return text.contains(QLatin1String("%1")) ? text.arg(reason) : text;
    };
    QString error;
    PulseServerSnapshot server;
    if (!connectServer(plan.threadName, again, &error)
        || !PulseServerSnapshot::read(*m_connection, again ? kAgainStepTimeoutMs : kStepTimeoutMs, &server, &error))
        return failWith(plan.serverFailed, error);
    QString sourceName = plan.pickSource(server);
    if (sourceName.isEmpty() && again && plan.fallbackSource) {
        sourceName = plan.fallbackSource(server);
        if (!sourceName.isEmpty())
            qWarning().noquote() << logTag() << plan.fallbackNote << sourceName;
    }
    if (sourceName.isEmpty())
        return failWith(plan.noSource, QString());
    // The silence goes up to here; the new stream's sound follows it.
    if (again)
        fillSilence();

    bool connected = false;
    {
        PulseConnection::Locker lock(*m_connection);
        m_stream = std::make_unique<PulseRecordStream>(
            *m_connection, plan.streamName, sampleSpecOf(plan.floatSamples ? PA_SAMPLE_FLOAT32LE : PA_SAMPLE_S16LE));
        m_stream->setDataHandler([this, fromMicrophone = plan.fromMicrophone](
                                     const void* data, std::size_t bytes, const pa_sample_spec& sampleSpec,
                                     qint64 endUsec) { processStreamData(data, bytes, sampleSpec, fromMicrophone, endUsec); });
        m_stream->setEndHandler([this](bool failed, const QString& reason) {
            onSoundLost(failed ? QStringLiteral("PulseAudio stream error: %1").arg(reason)
                               : QStringLiteral("PulseAudio stream stopped"));
        });
        m_stream->setKeepEarliestPlacement(server.isPipeWire());
        connected = m_stream->connectSource(sourceName, PulseRecordStream::kWholeSource, &error);
    }
    // Failures are handled outside the lock: dropping the link stops the event thread.
    if (!connected)
        return failWith(plan.connectFailed, error);
    if (!m_stream->waitReady(again ? kAgainStepTimeoutMs : kStepTimeoutMs, &error))
        return failWith(plan.notReady, error);
    return QString();
}

bool PulseAudioCapture::startMicrophoneCapture(const QString& deviceId)
{
    auto plan = std::make_unique<SourcePlan>();
    plan->threadName = QStringLiteral("com.korvanta.audio.mic");
    plan->streamName = QStringLiteral("Korvanta microphone");
    plan->fromMicrophone = true;
    // An unknown id never falls back to the default, and a monitor is no microphone: the
    // server names a sink's monitor as default source when there is no microphone.
    const auto microphoneNamed = [](const PulseServerSnapshot& server, const QString& name) {
        const PulseServerSnapshot::Source* source = server.sourceNamed(name);
        return source && !source->isMonitor ? name : QString();
    };
    plan->pickSource = [deviceId, microphoneNamed](const PulseServerSnapshot& server) {
        return microphoneNamed(server, deviceId.isEmpty() ? server.defaultSourceName : deviceId);
    };
    // The microphone chosen may not come back with the server; the sound goes on from the
    // default one then.
    plan->fallbackSource = [microphoneNamed](const PulseServerSnapshot& server) {
        return microphoneNamed(server, server.defaultSourceName);
    };
    plan->fallbackNote = QStringLiteral("重连后未找到所选麦克风 %1，改用默认麦克风:").arg(deviceId);
    plan->serverFailed = QStringLiteral("创建麦克风输入失败: %1");
    plan->noSource = QStringLiteral("未找到可用麦克风设备");
    plan->connectFailed = QStringLiteral("创建麦克风输入失败: %1");
    plan->notReady = QStringLiteral("麦克风会话启动失败");
    m_plan = std::move(plan);
    m_fromMicrophone = true;
    m_silenceSpec = sampleSpecOf(PA_SAMPLE_S16LE);
    return finishStart(openSource(*m_plan, false));
}

bool PulseAudioCapture::startSystemAudioCapture(const QString& deviceId, uint pid, bool perProcess)
{
    // The device id is kept but not used: system sound is the default output's mix.
    Q_UNUSED(deviceId);
    m_fromMicrophone = false;
    m_silenceSpec = sampleSpecOf(PA_SAMPLE_FLOAT32LE);
    if (perProcess)
        return finishStart(openProcess(pid, false));
    auto plan = std::make_unique<SourcePlan>();
    plan->threadName = QStringLiteral("com.korvanta.audio.system");
    plan->streamName = QStringLiteral("Korvanta system sound");
    plan->floatSamples = true;
    plan->pickSource = [](const PulseServerSnapshot& server) {
        const PulseServerSnapshot::Sink* sink = server.sinkNamed(server.defaultSinkName);
        return sink ? sink->monitorSourceName : QString();
    };
    plan->serverFailed = QStringLiteral("获取共享内容失败: %1");
    plan->noSource = QStringLiteral("未找到可用输出设备，无法采集系统音频");
    plan->connectFailed = QStringLiteral("添加系统音频输出失败: %1");
    plan->notReady = QStringLiteral("启动系统音频捕获失败: %1");
    m_plan = std::move(plan);
    return finishStart(openSource(*m_plan, false));
}

QString PulseAudioCapture::openProcess(uint pid, bool again)
{
    auto failWith = [this](const QString& text) {
        dropLink();
        return text;
    };
    QString error;
    if (!connectServer(QStringLiteral("com.korvanta.audio.system"), again, &error))
        return failWith(QStringLiteral("获取共享内容失败: %1").arg(error));
    // The silence goes up to here; what the application plays from now on follows it.
    if (again)
        fillSilence();

    const int stepMs = again ? kAgainStepTimeoutMs : kStepTimeoutMs;
    m_follower = std::make_unique<PulseAppStreamFollower>(
        *m_connection, pid, [this](const QByteArray& samples, const pa_sample_spec& sampleSpec, qint64 endUsec) {
            processStreamData(samples.constData(), std::size_t(samples.size()), sampleSpec, false, endUsec);
        });
    // Subscribed before the snapshot, so a stream opened in between is still followed.
    PulseServerSnapshot server;
    if (!m_follower->subscribe(stepMs, &error) || !PulseServerSnapshot::read(*m_connection, stepMs, &server, &error))
        return failWith(QStringLiteral("获取共享内容失败: %1").arg(error));

    // Only this process's sound: never the whole system's instead. After the server went
    // away the application may not have come back yet; its streams are followed when it does.
    if (!again && server.sinkInputsOfProcess(pid).isEmpty() && !server.hasClientOfProcess(pid))
        return failWith(QStringLiteral("未找到目标应用进程: %1").arg(pid));

    {
        PulseConnection::Locker lock(*m_connection);
        m_connection->setLostHandler([this](const QString& reason) {
            onSoundLost(QStringLiteral("PulseAudio stream error: %1").arg(reason));
        });
    }
    if (!m_follower->start(server, stepMs, &error))
        return failWith(QStringLiteral("启动系统音频捕获失败: %1").arg(error));
    return QString();
}

void PulseAudioCapture::dropLink()
{
    // Nothing for a stop to interrupt any more.
    m_reconnector->watch(nullptr);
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
}

void PulseAudioCapture::cleanup()
{
    dropLink();
    m_plan.reset();
    m_processMode = false;
    m_targetPid = 0;
    m_inputFormatEstablished = false;
}

void PulseAudioCapture::onSoundLost(const QString& message)
{
    if (m_lossReported.exchange(true))
        return;
    const qint64 now = WallClock::nowUsec();
    m_lostAtUsec = now;
    // Before any sound came, the silence starts here.
    qint64 expected = 0;
    m_soundEndUsec.compare_exchange_strong(expected, now);
    qWarning() << "[PulseAudioCapture]" << message;
    emit captureError(message);
    qWarning().noquote() << logTag() << QStringLiteral("声音中断，以静音补齐，每 %1 ms 重连声音服务器").arg(kRetryMs);
    setSoundMissing(true);
    m_reconnector->trigger();
}

bool PulseAudioCapture::reconnect()
{
    // The lost link first: its event thread ends here, off the thread that lost it.
    dropLink();
    const QString failure = m_processMode ? openProcess(m_targetPid, true) : openSource(*m_plan, true);
    if (!failure.isEmpty()) {
        if (!std::exchange(m_attemptFailureLogged, true))
            qInfo().noquote() << logTag() << QStringLiteral("重连未成功，继续重试:") << failure;
        return false;
    }
    // A stop came while the attempt ended: it keeps the silence up to the stop.
    if (!m_reconnector->watch(nullptr)) {
        dropLink();
        return false;
    }
    setSoundMissing(false);
    m_lossReported = false;
    // Lost again before the flag was down, which kept the report back: once more, then.
    bool alive = false;
    {
        PulseConnection::Locker lock(*m_connection);
        alive = m_connection->isReady() && !(m_stream && m_stream->hasEnded());
    }
    if (!alive) {
        m_lossReported = true;
        setSoundMissing(true);
        dropLink();
        return false;
    }
    m_attemptFailureLogged = false;
    qInfo().noquote() << logTag()
                      << QStringLiteral("已重新连接声音服务器，声音中断 %1 ms").arg(msOf(WallClock::nowUsec() - m_lostAtUsec));
    return true;
}

void PulseAudioCapture::fillSilence()
{
    const int rate = int(m_silenceSpec.rate);
    const qint64 frameBytes = qint64(pa_frame_size(&m_silenceSpec));
    const qint64 to = AudioClockMixer::frameAt(WallClock::nowUsec(), rate);
    qint64 from = AudioClockMixer::frameAt(m_soundEndUsec, rate);
    while (from < to) {
        // Blocks of at most a quarter of a second, as long as a tick.
        const qint64 frames = std::min<qint64>(to - from, rate / 4);
        from += frames;
        processStreamData(nullptr, std::size_t(frames * frameBytes), m_silenceSpec, m_fromMicrophone,
                          AudioClockMixer::usecAt(from, rate));
    }
}

QString PulseAudioCapture::logTag() const
{
    if (m_fromMicrophone)
        return QStringLiteral("[PulseAudioCapture][mic]");
    return m_processMode ? QStringLiteral("[PulseAudioCapture][app]") : QStringLiteral("[PulseAudioCapture][system]");
}

void PulseAudioCapture::processStreamData(const void* data, std::size_t bytes,
                                          const pa_sample_spec& sampleSpec, bool fromMicrophone, qint64 endUsec)
{
    // The latest end: held blocks may come stamped before the last one.
    qint64 known = m_soundEndUsec;
    while (endUsec > known && !m_soundEndUsec.compare_exchange_weak(known, endUsec)) {
    }
    // A gap the server reports stands as silence, so the time line stays whole.
    QByteArray silence;
    if (!data) {
        silence = QByteArray(qsizetype(bytes), '\0');
        data = silence.constData();
    }
    const AudioBlockConverter::Buffer buffer{data, qsizetype(bytes)};
    processAudioBuffers({&buffer, 1}, audioFormatFromSampleSpec(&sampleSpec), fromMicrophone, msOf(endUsec));
}

void PulseAudioCapture::processAudioBuffers(std::span<const AudioBlockConverter::Buffer> buffers,
                                            const AudioFormat& streamFormat, bool fromMicrophone,
                                            qint64 recordedAtMs)
{
    // Reads the atomic rather than locking m_mutex: stop() holds that mutex while it waits for the
    // event thread, so locking it here would deadlock.
    if (!m_capturing)
        return;
    {
        std::lock_guard lock(m_formatMutex);
        m_format = streamFormat;
    }
    AudioBlockConverter::Result converted = AudioBlockConverter::convert(buffers, streamFormat);
    if (converted.bytes.isEmpty())
        return;
    // Switched-off recording blanks the samples instead of dropping the block, so listeners still
    // get blocks of the same length and timing.
    if (!m_recordEnabled)
        converted.bytes.fill('\0');
    const AudioData block = AudioBlockConverter::makeBlock(converted.bytes, streamFormat, recordedAtMs);
    if (block.sampleCount == 0)
        return;
    // exchange() returns the old value, so only the first non-empty block of a capture is logged
    // and announced, ahead of its own audioCaptured. cleanup() clears the flag for the next
    // capture.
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
