/*
 * Runs the recorder's sound captures and passes their blocks on as signals. A device or a single
 * application is recorded by m_systemCapture, whose blocks go straight out; several applications
 * each get a capture in m_appCaptures and meet in m_mixer, which a timer empties.
 * initAudioCapture() must come before any start, even of a mix, because m_systemCapture is asked
 * whether it can record by process. Stopping drains the mix before the application captures are
 * deleted. m_missingSound notes which captures have lost their sound, and soundMissingChanged goes
 * out when that set stops or starts being empty.
 */
#include "recording/AudioManager.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

namespace {

// Accepts the ids as a typed list or as a list of variants. A missing property gives an empty
// list, which the caller takes as nothing selected; an item that is no number becomes 0 and keeps
// its place.
QList<quint32> processIdsOf(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<QList<quint32>>())
        return value.value<QList<quint32>>();
    QList<quint32> ids;
    const QVariantList items = value.toList();
    for (const QVariant& item : items)
        ids.append(item.toUInt());
    return ids;
}

// Empty when the model has no such property or nothing is chosen; the start methods log that as
// the default device. The model must not be null.
QString selectedDeviceIdOf(const QAbstractItemModel* model)
{
    return model->property("selectedDeviceId").toString();
}

// Writes the id, or the fixed text when there is none.
void writeIdOr(QDebug& line, const QString& id, const char* fallback)
{
    if (id.isEmpty())
        line << fallback;
    else
        line << id;
}

} // namespace

AudioManager::AudioManager(QObject* parent, CaptureFactory captureFactory)
    : QObject(parent)
    , m_captureFactory(captureFactory ? std::move(captureFactory) : CaptureFactory(&AudioCapture::create))
{
}

// The stops run here, while the members still exist: stopping a mix can emit one last
// audioCaptured. The system and microphone captures were made with this object as parent and go
// with it.
AudioManager::~AudioManager()
{
    stopAudioCapture();
    stopMicrophoneCapture();
    m_mixer.clear();
}

// May be called again: the old capture is replaced. When the factory gives none, m_systemCapture
// stays null and startAudioCapture() refuses.
bool AudioManager::initAudioCapture()
{
    // Before the delete, because m_missingSound holds bare pointers: a stale one would keep
    // soundMissing() true and could match a later capture at the same address.
    forgetSoundMissing(m_systemCapture);
    delete m_systemCapture;
    m_systemCapture = m_captureFactory(AudioCapture::SystemAudio, this);
    if (!m_systemCapture) {
        qWarning() << "[AudioManager] 系统音频模块初始化失败";
        return false;
    }
    connect(m_systemCapture, &AudioCapture::audioCaptured, this, &AudioManager::onAudioCaptured);
    connect(m_systemCapture, &AudioCapture::inputFormatEstablished, this,
            &AudioManager::systemAudioInputFormatEstablished);
    connect(m_systemCapture, &AudioCapture::captureError, this,
            [](const QString& error) { qWarning() << "[AudioManager] 系统音频错误:" << error; });
    followSoundMissing(m_systemCapture, QStringLiteral("系统音频"));
    qInfo() << "[AudioManager] 系统音频模块就绪";
    return true;
}

// Works like initAudioCapture(), except that the microphone's format is not announced by a signal.
bool AudioManager::initMicrophoneCapture()
{
    forgetSoundMissing(m_microphoneCapture);
    delete m_microphoneCapture;
    m_microphoneCapture = m_captureFactory(AudioCapture::Microphone, this);
    if (!m_microphoneCapture) {
        qWarning() << "[AudioManager] 麦克风模块初始化失败";
        return false;
    }
    connect(m_microphoneCapture, &AudioCapture::audioCaptured, this, &AudioManager::onMicrophoneCaptured);
    connect(m_microphoneCapture, &AudioCapture::captureError, this,
            [](const QString& error) { qWarning() << "[AudioManager] 麦克风错误:" << error; });
    followSoundMissing(m_microphoneCapture, QStringLiteral("麦克风"));
    qInfo() << "[AudioManager] 麦克风模块就绪";
    return true;
}

void AudioManager::startAudioCapture()
{
    QElapsedTimer elapsed;
    elapsed.start();
    if (!m_systemCapture) {
        qWarning() << "[AudioManager] 系统音频未初始化";
        return;
    }
    if (m_systemCapture->isCapturing()) {
        qWarning() << "[AudioManager] 系统音频已在捕获中";
        return;
    }
    // False means the start was refused and has logged its own reason, so the general failure
    // warning below is skipped. Whether sound really runs is asked of the captures afterwards,
    // which covers all three paths alike.
    const bool tried = m_audioSourceMode == AudioSourceMode_App ? startApplicationCapture(elapsed)
                                                                : startDeviceCapture(elapsed);
    if (!tried)
        return;
    if (!hasActiveAudioCapture())
        qWarning() << "[AudioManager] 系统音频启动失败";
    qInfo() << "[AudioManager][DBG] startAudioCapture 总耗时" << elapsed.elapsed() << "ms";
}

// Returns true even when start() fails: the result tells that a start was tried, and the caller
// checks for a running capture itself.
bool AudioManager::startDeviceCapture(const QElapsedTimer& elapsed)
{
    // The models are held by QPointer, so this also catches one that was set and has been
    // destroyed since.
    if (!m_audioOutputDeviceListModel) {
        qWarning() << "[AudioManager] 设备模式: audioOutputDeviceListModel 未设置";
        return false;
    }
    const QString deviceId = selectedDeviceIdOf(m_audioOutputDeviceListModel);
    {
        // QDebug writes its line when it is destroyed, so the inner scope makes this line appear
        // before start() runs, which matters when a start hangs or takes long.
        QDebug line = qInfo();
        line << "[AudioManager][DBG] 设备模式 开始 start 设备:";
        writeIdOr(line, deviceId, "默认");
        line << "耗时" << elapsed.elapsed() << "ms";
    }
    // The id does not narrow system sound: the capture records the whole output.
    const bool started = m_systemCapture->start(deviceId);
    qInfo() << "[AudioManager][DBG] 设备模式 start 完成 success=" << started << "耗时" << elapsed.elapsed()
            << "ms";
    if (started) {
        if (deviceId.isEmpty())
            qInfo() << "[AudioManager] 系统音频已启动(设备模式) 默认设备";
        else
            qInfo() << "[AudioManager] 系统音频已启动(设备模式) 设备:" << deviceId;
    }
    return true;
}

bool AudioManager::startApplicationCapture(const QElapsedTimer& elapsed)
{
    if (!m_audioAppSourceListModel) {
        qWarning() << "[AudioManager] 应用模式: audioAppSourceListModel 未设置";
        return false;
    }
    if (!m_systemCapture->supportsProcessCapture()) {
        qWarning() << "[AudioManager] 应用模式: 当前平台不支持按进程采集（Linux 将 fail-fast）";
        return false;
    }
    const QList<quint32> processIds = processIdsOf(m_audioAppSourceListModel->property("selectedProcessIds"));
    if (processIds.isEmpty()) {
        qWarning() << "[AudioManager] 应用模式: 未选中应用";
        return false;
    }
    // Captures of an earlier mix go first, so that m_appCaptures holds just those of this start.
    deleteApplicationCaptures();

    // One application needs no mixer: m_systemCapture records it and its blocks leave in their own
    // format. From two on, each gets a capture of its own.
    if (processIds.size() > 1) {
        startMixedApplications(processIds, elapsed);
        return true;
    }
    const quint32 pid = processIds.first();
    qInfo() << "[AudioManager][DBG] 应用模式单应用 开始 startWithProcess PID:" << pid << "耗时"
            << elapsed.elapsed() << "ms";
    const bool started = m_systemCapture->startWithProcess(pid);
    qInfo() << "[AudioManager][DBG] 应用模式单应用 startWithProcess 完成 PID:" << pid << "success=" << started
            << "耗时" << elapsed.elapsed() << "ms";
    if (started)
        qInfo() << "[AudioManager] 系统音频已启动(单应用) PID:" << pid;
    return true;
}

// Gives each process a capture and starts the mix with those that came up. A process that fails is
// logged and left out; the others go on without it.
void AudioManager::startMixedApplications(const QList<quint32>& processIds, const QElapsedTimer& elapsed)
{
    qInfo() << "[AudioManager] 多应用捕获 选中" << processIds.size() << "个";
    m_mixer.reset(int(processIds.size()));
    m_mixer.setFormat(AudioFormat{});
    // Each connection below keeps its own copy of this number, and a block is taken only while the
    // two agree. The first mix runs as 1, its stop moves the count to 2 and the next mix gets 3,
    // so a block still queued from the first is dropped instead of landing in a new source with
    // the same index.
    const quint64 generation = ++m_mixGeneration;

    // Buffers go to the captures that start, in start order; a failed one leaves its index
    // to the next.
    int sourceIndex = 0;
    // With three processes of which the second fails, the first gets index 0, the third index 1,
    // and the mixer is then reset to two sources. An index left without a capture would make the
    // mix wait for sound that cannot come.
    for (const quint32 pid : processIds) {
        AudioCapture* capture = m_captureFactory(AudioCapture::SystemAudio, this);
        if (!capture)
            continue;
        connect(capture, &AudioCapture::audioCaptured, this,
                [this, sourceIndex, generation](const AudioData& block) {
                    if (generation == m_mixGeneration)
                        onAppAudioCaptured(sourceIndex, block);
                });
        connect(capture, &AudioCapture::captureError, this, [pid](const QString& error) {
            qWarning() << "[AudioManager] 应用捕获错误 PID:" << pid << error;
        });
        followSoundMissing(capture, QStringLiteral("应用音频 PID: %1").arg(pid));
        qInfo() << "[AudioManager][DBG] 多应用 开始 startWithProcess PID:" << pid << "index=" << sourceIndex
                << "耗时" << elapsed.elapsed() << "ms";
        if (!capture->startWithProcess(pid)) {
            qWarning() << "[AudioManager][DBG] 多应用 startWithProcess 失败 PID:" << pid << "耗时"
                       << elapsed.elapsed() << "ms";
            qWarning() << "[AudioManager] 应用捕获启动失败 PID:" << pid;
            // It was never added to m_appCaptures, so followSoundMissing() has noted nothing about
            // it and there is nothing to forget.
            delete capture;
            continue;
        }
        qInfo() << "[AudioManager][DBG] 多应用 startWithProcess 成功 PID:" << pid << "耗时" << elapsed.elapsed()
                << "ms";
        qInfo() << "[AudioManager] 应用捕获已启动 PID:" << pid << "sourceIndex:" << sourceIndex;
        m_appCaptures.append(capture);
        ++sourceIndex;
    }

    // With no source left the mixer counts as empty, so a later stop has nothing to mix; the
    // caller finds no running capture and warns.
    if (m_appCaptures.isEmpty()) {
        m_mixer.clear();
        return;
    }
    // One source per capture that started: the mix waits for each of them. Every block is
    // converted to the first one's format as it arrives, whatever the capture delivers (none
    // has been taken in yet: they come queued).
    m_mixer.reset(int(m_appCaptures.size()));
    m_mixer.setFormat(m_appCaptures.first()->format());
    // Made once and reused by later mixes; a second connect would run processMixedAudio() twice
    // per tick.
    if (!m_mixTimer) {
        m_mixTimer = new QTimer(this);
        connect(m_mixTimer, &QTimer::timeout, this, &AudioManager::processMixedAudio);
    }
    m_mixTimer->start(AudioMixer::kChunkMs);
    qInfo() << "[AudioManager] 多应用捕获就绪" << m_appCaptures.size() << "个实例，混音定时器已启动";
}

// Can be called when nothing runs: each step checks for itself whether it has something to stop.
// The order of the steps matters for a mix.
void AudioManager::stopAudioCapture()
{
    if (m_mixTimer && m_mixTimer->isActive()) {
        m_mixTimer->stop();
        qInfo() << "[AudioManager] 混音定时器已停止";
    }
    // The sound is whole up to the end: what the captures' threads sent is taken in first,
    // and the application captures hand over what they still hold as they stop, before the
    // last of the mix goes out.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    // The generation is still the current one here, so blocks handed over during stop() pass the
    // check in their connection and reach the mixer.
    for (AudioCapture* capture : std::as_const(m_appCaptures)) {
        if (capture->isCapturing())
            capture->stop();
    }
    // mixAll() must come before clear(), which discards the sources. The generation moves on last,
    // so that blocks arriving from now on are ignored.
    if (!m_mixer.isEmpty()) {
        emitMixed(m_mixer.mixAll());
        m_mixer.clear();
        ++m_mixGeneration;
        qInfo() << "[AudioManager] 混音缓冲区已清理";
    }
    if (m_systemCapture && m_systemCapture->isCapturing()) {
        m_systemCapture->stop();
        qInfo() << "[AudioManager] 主音频已停止";
    }
    if (!m_appCaptures.isEmpty()) {
        deleteApplicationCaptures();
        qInfo() << "[AudioManager] 所有应用捕获已停止";
    }
}

void AudioManager::startMicrophoneCapture()
{
    if (!m_microphoneCapture) {
        qWarning() << "[AudioManager] 麦克风未初始化";
        return;
    }
    if (m_microphoneCapture->isCapturing()) {
        qWarning() << "[AudioManager] 麦克风已在捕获中";
        return;
    }
    // Unlike the output device list, this list is optional: without it the id stays empty and the
    // default microphone is used.
    QString deviceId;
    if (m_microphoneListModel) {
        logMicrophoneList();
        deviceId = selectedDeviceIdOf(m_microphoneListModel);
    }
    {
        QDebug line = qInfo();
        line << "[AudioManager][MIC] 本次启动目标设备ID:";
        writeIdOr(line, deviceId, "<default>");
    }
    if (!m_microphoneCapture->start(deviceId)) {
        qWarning() << "[AudioManager] 麦克风启动失败";
        return;
    }
    if (deviceId.isEmpty())
        qInfo() << "[AudioManager] 麦克风已启动 默认设备";
    else
        qInfo() << "[AudioManager] 麦克风已启动 设备:" << deviceId;
}

void AudioManager::stopMicrophoneCapture()
{
    if (m_microphoneCapture && m_microphoneCapture->isCapturing()) {
        m_microphoneCapture->stop();
        qInfo() << "[AudioManager] 麦克风已停止";
    }
}

// Only stores the choice and announces a change; it starts or stops no capture, and
// startAudioCapture() does not look at it. The microphone's switch works the same way.
void AudioManager::setSystemAudioEnabled(bool enabled)
{
    if (m_systemAudioEnabled == enabled)
        return;
    m_systemAudioEnabled = enabled;
    emit systemAudioEnabledChanged();
}

void AudioManager::setMicrophoneEnabled(bool enabled)
{
    if (m_microphoneEnabled == enabled)
        return;
    m_microphoneEnabled = enabled;
    emit microphoneEnabledChanged();
}

// Read at the next startAudioCapture(); a capture already running goes on in its old mode.
void AudioManager::setAudioSourceMode(AudioSourceMode mode)
{
    if (m_audioSourceMode == mode)
        return;
    m_audioSourceMode = mode;
    emit audioSourceModeChanged();
}

// The model is not owned, and its selection is read only at a start, so a later change does not
// move a running capture. This holds for the other two lists as well.
void AudioManager::setAudioOutputDeviceListModel(QAbstractItemModel* model)
{
    m_audioOutputDeviceListModel = model;
}

void AudioManager::setAudioAppSourceListModel(QAbstractItemModel* model)
{
    m_audioAppSourceListModel = model;
}

void AudioManager::setMicrophoneListModel(QAbstractItemModel* model)
{
    m_microphoneListModel = model;
}

bool AudioManager::hasActiveAudioCapture() const
{
    return (m_systemCapture && m_systemCapture->isCapturing()) || anyApplicationCapturing();
}

bool AudioManager::isSystemAudioInputFormatEstablished() const
{
    if (m_systemCapture && m_systemCapture->isCapturing() && m_systemCapture->hasEstablishedInputFormat())
        return true;
    // A mix is made in the format fixed at its start.
    return anyApplicationCapturing();
}

// Describes the blocks audioCaptured carries at this moment; with nothing running it is just a
// default AudioFormat, which says nothing about the sound to come.
AudioFormat AudioManager::currentAudioFormat() const
{
    if (m_systemCapture && m_systemCapture->isCapturing())
        return m_systemCapture->format();
    // The mixed blocks carry the mix format, whatever the applications deliver.
    if (anyApplicationCapturing())
        return m_mixer.format();
    return AudioFormat{};
}

void AudioManager::onAudioCaptured(AudioData audioData)
{
    emit audioCaptured(audioData);
}

void AudioManager::onMicrophoneCaptured(AudioData audioData)
{
    emit microphoneCaptured(audioData);
}

// The time passed on serves blocks that carry no stamp. It has to come from the same clock as the
// time given to mixDue(), or such blocks would be placed wrongly against the mix.
void AudioManager::onAppAudioCaptured(int sourceIndex, AudioData audioData)
{
    m_mixer.append(sourceIndex, audioData, QDateTime::currentMSecsSinceEpoch());
}

// Each tick takes what is due by the clock, not a fixed amount, so a late tick loses nothing.
// While an application delivers nothing, the mix is held up to 500 ms past its due time, about 25
// ticks of 20 ms that emit nothing.
void AudioManager::processMixedAudio()
{
    if (m_mixer.isEmpty())
        return;
    emitMixed(m_mixer.mixDue(QDateTime::currentMSecsSinceEpoch()));
}

void AudioManager::emitMixed(const AudioData& mixed)
{
    // Stamped by its place on the clock, not by when it goes out.
    if (mixed.sampleCount > 0)
        emit audioCaptured(mixed);
}

bool AudioManager::anyApplicationCapturing() const
{
    return std::any_of(m_appCaptures.cbegin(), m_appCaptures.cend(),
                       [](const AudioCapture* capture) { return capture->isCapturing(); });
}

// Does not drain the mix: stopAudioCapture() stops the captures and mixes their last sound before
// it calls this.
void AudioManager::deleteApplicationCaptures()
{
    // Done for the whole list before any delete, so whoever reacts to soundMissingChanged still
    // finds every capture alive.
    for (const AudioCapture* capture : std::as_const(m_appCaptures))
        forgetSoundMissing(capture);
    qDeleteAll(m_appCaptures);
    m_appCaptures.clear();
}

// The caller checks that the model is set.
void AudioManager::logMicrophoneList() const
{
    const QAbstractItemModel* model = m_microphoneListModel;
    const int rows = model->rowCount();
    qInfo() << "[AudioManager][MIC] 可用麦克风设备数量:" << rows;
    const QHash<int, QByteArray> roles = model->roleNames();
    // roleNames() maps numbers to names, so key() searches it backwards; -1 stands for a name the
    // model does not have.
    const int idRole = roles.key("deviceId", -1);
    const int nameRole = roles.key("deviceName", -1);
    const int defaultRole = roles.key("isDefault", -1);
    for (int row = 0; row < rows; ++row) {
        const QModelIndex index = model->index(row, 0);
        qInfo() << "[AudioManager][MIC]" << row << "名称:" << index.data(nameRole).toString()
                << "ID:" << index.data(idRole).toString() << "默认:" << index.data(defaultRole).toBool();
    }
}

void AudioManager::followSoundMissing(AudioCapture* capture, const QString& what)
{
    // The capture is known here only by its pointer, which is compared with the current captures
    // before it is used.
    connect(capture, &AudioCapture::soundMissingChanged, this, [this, capture, what](bool missing) {
        // A change queued by a capture that is gone since, or no longer ours, says nothing.
        const bool ours = capture == m_systemCapture || capture == m_microphoneCapture || m_appCaptures.contains(capture);
        // A repeated report is dropped too: the set already says the same.
        if (!ours || missing == m_missingSound.contains(capture))
            return;
        // The signal is about all captures together. If the microphone fails, then system sound,
        // and both return one after the other, the set grows 0, 1, 2 and shrinks 1, 0: only the
        // first and the last step emit.
        const bool before = soundMissing();
        if (missing) {
            m_missingSound.insert(capture);
            qWarning().noquote() << QStringLiteral("[AudioManager] %1中断：声音服务器无响应，录制继续，以静音补齐").arg(what);
        } else {
            m_missingSound.remove(capture);
            // A stop ends the missing sound too, which is no return.
            if (capture->isCapturing())
                qInfo().noquote() << QStringLiteral("[AudioManager] %1已恢复").arg(what);
            else
                qInfo().noquote() << QStringLiteral("[AudioManager] %1停止时仍中断，已以静音补齐到停止").arg(what);
        }
        if (soundMissing() != before)
            emit soundMissingChanged();
    });
}

// Accepts null, as on the first init, and a capture that was never noted; neither emits. After a
// real removal an empty set means this was the last one missing.
void AudioManager::forgetSoundMissing(const AudioCapture* capture)
{
    if (!capture || !m_missingSound.remove(capture))
        return;
    if (!soundMissing())
        emit soundMissingChanged();
}
