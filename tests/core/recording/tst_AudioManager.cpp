/*
 * Drives an AudioManager through fake captures and lists and checks the calls it makes, the blocks
 * it emits and the lines it logs. Rig builds the manager, lets it create the system and microphone
 * captures and records both of its sound signals. A test then sets a selection, starts, and
 * delivers blocks by hand: one source comes through unchanged, while several applications are
 * mixed by a timer or by a direct processMixedAudio() call. Blocks delivered from another thread
 * arrive queued, so those tests have to run the event loop or stop the manager before they look.
 */
#include "AudioFakes.h"
#include "recording/AudioManager.h"
#include "AudioTestData.h"
#include "LogCapture.h"
#include "TestEnvironment.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

using namespace AudioTestData;

namespace {

// The block with its last sample made at endMs.
AudioData endingAt(AudioData block, qint64 endMs)
{
    block.timestampMs = endMs;
    return block;
}

// 20 ms at 48000 Hz.
constexpr int kChunkFrames = 960;

// A manager on fakes, with its captures initialised and the three lists handed in.
struct Rig {
    // The member order matters: the manager is declared after the fakes and so destroyed before
    // them, which keeps its factory callback and list pointers valid to the end.
    FakeCaptureFactory factory;
    FakeDeviceList outputs;
    FakeDeviceList microphones;
    FakeAppList apps;
    std::unique_ptr<AudioManager> manager;
    std::unique_ptr<QSignalSpy> systemSound;
    std::unique_ptr<QSignalSpy> microphoneSound;

    explicit Rig(bool withLists = true)
    {
        manager = std::make_unique<AudioManager>(
            nullptr, [this](AudioCapture::CaptureType type, QObject* parent) { return factory.make(type, parent); });
        systemSound = std::make_unique<QSignalSpy>(manager.get(), &AudioManager::audioCaptured);
        microphoneSound = std::make_unique<QSignalSpy>(manager.get(), &AudioManager::microphoneCaptured);
        // System first, microphone second: system(), microphone() and applicationCaptures() find
        // the captures by this creation order.
        manager->initAudioCapture();
        manager->initMicrophoneCapture();
        if (withLists) {
            manager->setAudioOutputDeviceListModel(&outputs);
            manager->setAudioAppSourceListModel(&apps);
            manager->setMicrophoneListModel(&microphones);
        }
    }

    // value() gives null instead of asserting when the capture was not created.
    FakeAudioCapture* system() const { return factory.created.value(0); }
    FakeAudioCapture* microphone() const { return factory.created.value(1); }

    void startApplications(QList<quint32> pids)
    {
        // Mode and selection must both be in place before the start, which acts on them.
        manager->setAudioSourceMode(AudioManager::AudioSourceMode_App);
        apps.selected = pids;
        manager->startAudioCapture();
    }

    // The spy stores signal arguments as QVariants; the block is the first argument of the signal.
    AudioData systemBlock(int index) const { return systemSound->at(index).at(0).value<AudioData>(); }
    QByteArray allSystemBytes() const
    {
        QByteArray bytes;
        for (int i = 0; i < systemSound->size(); ++i)
            bytes += systemBlock(i).data;
        return bytes;
    }
};

} // namespace

TEST(AudioManager, DeviceModeCapturesTheSelectedOutputAndPassesBlocksThrough)
{
    // Runs with a chosen device and with an empty id. The empty id is handed on as it is and
    // logged as the default device.
    for (const QString& selected : {QStringLiteral("alsa_output.pci-0000.analog-stereo"), QString()}) {
        LogCapture log;
        Rig rig;
        rig.outputs.selected = selected;
        rig.manager->startAudioCapture();
        EXPECT_EQ(rig.system()->calls, QStringList{QStringLiteral("start:") + selected});
        EXPECT_TRUE(rig.manager->hasActiveAudioCapture());
        EXPECT_TRUE(log.has(selected.isEmpty()
                                ? QStringLiteral("[AudioManager] 系统音频已启动(设备模式) 默认设备")
                                : QStringLiteral("[AudioManager] 系统音频已启动(设备模式) 设备: \"%1\"").arg(selected)));

        // 10 ms of mono float at 44100 Hz, unlike the 48000 Hz stereo used elsewhere, so a
        // conversion on the way would show.
        const AudioData block = floatBlock(0.5f, 441, 1, 44100);
        rig.system()->deliver(block);
        ASSERT_EQ(rig.systemSound->size(), 1);
        const AudioData passed = rig.systemBlock(0);
        EXPECT_EQ(passed.data, block.data);
        EXPECT_EQ(passed.sampleRate, 44100);
        EXPECT_EQ(passed.channels, 1);

        rig.system()->audioFormat = AudioFormat{44100, 1, 32, true, false};
        // The format is asked of the capture at the time of the call, so the change just made is
        // seen at once.
        EXPECT_EQ(rig.manager->currentAudioFormat(), rig.system()->audioFormat);
        EXPECT_FALSE(rig.manager->isSystemAudioInputFormatEstablished());
        rig.system()->established = true;
        EXPECT_TRUE(rig.manager->isSystemAudioInputFormatEstablished());
        QSignalSpy established(rig.manager.get(), &AudioManager::systemAudioInputFormatEstablished);
        emit rig.system()->inputFormatEstablished();
        EXPECT_EQ(established.size(), 1);

        rig.manager->stopAudioCapture();
        EXPECT_FALSE(rig.manager->hasActiveAudioCapture());
        EXPECT_TRUE(log.has(QStringLiteral("[AudioManager] 主音频已停止")));
        // Once stopped, the manager answers with an empty format, though the fake still reports
        // 44100 Hz mono.
        EXPECT_EQ(rig.manager->currentAudioFormat(), AudioFormat{});
    }
}

TEST(AudioManager, RefusalsStartNothingAndSayWhy)
{
    struct Case {
        const char* warning;
        // Runs on the finished rig, just before the start that must be refused.
        std::function<void(Rig&)> arrange;
        bool withLists = true;
    };
    const auto appMode = [](Rig& rig) { rig.manager->setAudioSourceMode(AudioManager::AudioSourceMode_App); };
    const std::vector<Case> cases = {
        {"[AudioManager] 设备模式: audioOutputDeviceListModel 未设置", [](Rig&) {}, false},
        {"[AudioManager] 应用模式: audioAppSourceListModel 未设置", appMode, false},
        {"[AudioManager] 应用模式: 当前平台不支持按进程采集（Linux 将 fail-fast）",
         [&](Rig& rig) {
             appMode(rig);
             // A pid is selected so that the lack of process capture is the one thing left to
             // refuse.
             rig.apps.selected = {42};
             rig.system()->processCapture = false;
         }},
        {"[AudioManager] 应用模式: 未选中应用", appMode},
        {"[AudioManager] 系统音频已在捕获中", [](Rig& rig) { rig.system()->capturing = true; }},
    };
    for (const Case& c : cases) {
        LogCapture log;
        Rig rig(c.withLists);
        c.arrange(rig);
        rig.manager->startAudioCapture();
        EXPECT_TRUE(log.hasWarning(QString::fromUtf8(c.warning))) << c.warning << "\n"
                                                                   << log.lines().join('\n').toStdString();
        // The refusal has to come before the capture is touched, and the count of 2 below shows
        // that no application capture was made either.
        EXPECT_TRUE(rig.system()->calls.isEmpty()) << c.warning;
        EXPECT_EQ(rig.factory.created.size(), 2) << c.warning;
        EXPECT_FALSE(log.has(QStringLiteral("startAudioCapture 总耗时"))) << c.warning;
    }

    LogCapture log;
    FakeCaptureFactory none;
    // Both flags off make the factory return null, so each init fails and the later starts find
    // nothing to start.
    none.systemAvailable = false;
    none.microphoneAvailable = false;
    AudioManager manager(nullptr, [&](AudioCapture::CaptureType type, QObject* parent) { return none.make(type, parent); });
    EXPECT_FALSE(manager.initAudioCapture());
    EXPECT_FALSE(manager.initMicrophoneCapture());
    manager.startAudioCapture();
    manager.startMicrophoneCapture();
    for (const char* warning : {"[AudioManager] 系统音频模块初始化失败", "[AudioManager] 麦克风模块初始化失败",
                                "[AudioManager] 系统音频未初始化", "[AudioManager] 麦克风未初始化"})
        EXPECT_TRUE(log.hasWarning(QString::fromUtf8(warning))) << warning;
    EXPECT_FALSE(manager.hasActiveAudioCapture());
    EXPECT_EQ(manager.microphoneCapture(), nullptr);
}

TEST(AudioManager, OneApplicationIsCapturedByTheSystemCaptureUnmixed)
{
    Rig rig;
    rig.startApplications({4242});
    EXPECT_EQ(rig.system()->calls, QStringList{QStringLiteral("startWithProcess:4242")});
    EXPECT_TRUE(rig.factory.applicationCaptures().isEmpty());
    // With one application there is no mix timer, as its blocks go straight through the system
    // capture.
    EXPECT_EQ(rig.manager->findChild<QTimer*>(), nullptr);
    const AudioData block = int16Block(1234, 100);
    rig.system()->deliver(block);
    ASSERT_EQ(rig.systemSound->size(), 1);
    EXPECT_EQ(rig.systemBlock(0).data, block.data);
}

TEST(AudioManager, SeveralApplicationsAreMixedInStartOrder)
{
    LogCapture log;
    Rig rig;
    // Set before the start, because the factory copies the list into each capture as it makes it.
    rig.factory.failingPids = {22};
    rig.startApplications({11, 22, 33});
    const QList<QPointer<FakeAudioCapture>> apps = rig.factory.applicationCaptures();
    ASSERT_EQ(apps.size(), 2) << "the failed capture is deleted";
    EXPECT_EQ(apps[0]->calls, QStringList{QStringLiteral("startWithProcess:11")});
    // 33 takes second place: the failed 22 leaves no gap, so its source index is 1 and not 2.
    EXPECT_EQ(apps[1]->calls, QStringList{QStringLiteral("startWithProcess:33")});
    EXPECT_TRUE(rig.system()->calls.isEmpty());
    EXPECT_TRUE(log.hasWarning(QStringLiteral("[AudioManager] 应用捕获启动失败 PID: 22")));
    EXPECT_TRUE(log.has(QStringLiteral("[AudioManager] 应用捕获已启动 PID: 33 sourceIndex: 1")));
    EXPECT_TRUE(log.has(QStringLiteral("[AudioManager] 多应用捕获就绪 2 个实例，混音定时器已启动")));
    EXPECT_TRUE(rig.manager->hasActiveAudioCapture());
    EXPECT_TRUE(rig.manager->isSystemAudioInputFormatEstablished()) << "the mix format is fixed at its start";
    EXPECT_EQ(rig.manager->currentAudioFormat(), int16Stereo());

    // The captures emit from their own threads; the blocks arrive queued, stamped when their
    // sound was made.
    const qint64 madeAt = QDateTime::currentMSecsSinceEpoch() - 200;
    std::thread producer([&] {
        apps[0]->deliver(endingAt(int16Block(1000, kChunkFrames), madeAt));
        apps[1]->deliver(endingAt(int16Block(500, kChunkFrames), madeAt));
    });
    // After the join both blocks wait in this thread's event queue; waitFor() below lets them
    // through and the mix timer run.
    producer.join();
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return rig.systemSound->size() > 0; }, 5000));
    const AudioData mixed = rig.systemBlock(0);
    EXPECT_EQ(mixed.sampleCount, kChunkFrames);
    EXPECT_EQ(mixed.sampleRate, 48000);
    EXPECT_EQ(mixed.channels, 2);
    EXPECT_EQ(mixed.bitsPerSample, 16);
    EXPECT_FALSE(mixed.isFloat);
    // The blocks were stamped 200 ms in the past, so a stamp taken at sending time would differ
    // clearly.
    EXPECT_EQ(mixed.timestampMs, madeAt) << "stamped by its place on the clock, not when it went out";
    // 1000 + 500 in each sample of both channels.
    for (const qint16 sample : samplesOf<qint16>(mixed.data))
        ASSERT_EQ(sample, 1500);
}

TEST(AudioManager, ApplicationSoundIsConvertedToTheFirstCapturesFormat)
{
    Rig rig;
    rig.factory.systemFormat = AudioFormat{48000, 2, 32, true, true}; // planar float as reported
    rig.startApplications({11, 22});
    // The mix keeps the reported rate, channels and float type but is interleaved, although planar
    // was reported.
    EXPECT_EQ(rig.manager->currentAudioFormat(), floatStereo());
    const QList<QPointer<FakeAudioCapture>> apps = rig.factory.applicationCaptures();
    ASSERT_EQ(apps.size(), 2);
    const qint64 madeAt = QDateTime::currentMSecsSinceEpoch();
    apps[0]->deliver(endingAt(floatBlock(0.25f, kChunkFrames), madeAt));
    // 8192 / 32768 is 0.25, and the one channel goes to both sides. The sum 0.25 + 0.25 is exact
    // in binary, so the samples can be compared for equality.
    apps[1]->deliver(endingAt(int16Block(8192, kChunkFrames, 1), madeAt)); // mono 16-bit: 0.25 on both channels
    // Called by hand, as both blocks were delivered in this thread and are already in; no wait for
    // the timer is needed.
    rig.manager->processMixedAudio();
    ASSERT_EQ(rig.systemSound->size(), 1);
    const AudioData mixed = rig.systemBlock(0);
    EXPECT_TRUE(mixed.isFloat);
    EXPECT_EQ(mixed.bitsPerSample, 32);
    EXPECT_FALSE(mixed.isNonInterleaved);
    EXPECT_EQ(mixed.sampleCount, kChunkFrames);
    for (const float sample : samplesOf<float>(mixed.data))
        ASSERT_EQ(sample, 0.5f);
}

TEST(AudioManager, StopMixesWhatIsLeftAndLeavesNothingRunning)
{
    LogCapture log;
    Rig rig;
    rig.startApplications({11, 22});
    // The mix timer is found as a child of the manager; this test needs it running before the
    // stop.
    QPointer<QTimer> timer = rig.manager->findChild<QTimer*>();
    ASSERT_TRUE(timer && timer->isActive());
    const QList<QPointer<FakeAudioCapture>> apps = rig.factory.applicationCaptures();
    const qint64 t = QDateTime::currentMSecsSinceEpoch();
    // Both blocks start at t: 240 frames are 5 ms and 144 frames are 3 ms. The first mix ends
    // where the shorter one does, with 7 + 3 = 10.
    apps[0]->deliver(endingAt(int16Block(7, 240), t + 5)); // 0 … 5 ms
    apps[1]->deliver(endingAt(int16Block(3, 144), t + 3)); // 0 … 3 ms
    rig.manager->processMixedAudio();
    ASSERT_EQ(rig.systemSound->size(), 1) << "what both have delivered";
    EXPECT_EQ(rig.systemBlock(0).sampleCount, 144);
    EXPECT_EQ(samplesOf<qint16>(rig.systemBlock(0).data).back(), 10);

    rig.manager->stopAudioCapture();
    // The stop sends out the 240 - 144 = 96 frames only application 11 had, so the samples are 7
    // and the end is t + 5.
    ASSERT_EQ(rig.systemSound->size(), 2);
    const AudioData last = rig.systemBlock(1);
    EXPECT_EQ(last.sampleCount, 96);
    EXPECT_EQ(last.timestampMs, t + 5);
    EXPECT_EQ(samplesOf<qint16>(last.data).front(), 7);
    EXPECT_FALSE(timer->isActive());
    EXPECT_TRUE(apps[0].isNull() && apps[1].isNull()) << "application captures are deleted";
    EXPECT_FALSE(rig.manager->hasActiveAudioCapture());
    const int timerLine = log.indexOf(QStringLiteral("[AudioManager] 混音定时器已停止"));
    const int buffersLine = log.indexOf(QStringLiteral("[AudioManager] 混音缓冲区已清理"));
    const int capturesLine = log.indexOf(QStringLiteral("[AudioManager] 所有应用捕获已停止"));
    // The log shows the order of the shutdown: timer, then buffers, then captures. As the first
    // index is at least 0, the rising order proves that all three lines exist.
    EXPECT_TRUE(timerLine >= 0 && timerLine < buffersLine && buffersLine < capturesLine);

    rig.manager->stopAudioCapture();
    EXPECT_EQ(rig.systemSound->size(), 2) << "a second stop emits nothing";
}

TEST(AudioManager, BlocksOnTheirWayAtTheStopEndTheirOwnMixAndNoOther)
{
    Rig rig;
    rig.startApplications({11, 22});
    QPointer<FakeAudioCapture> old = rig.factory.applicationCaptures().value(0);
    // Delivered from another thread, so the block is posted to the manager's thread rather than
    // handled here.
    std::thread producer([&] { old->deliver(int16Block(9, kChunkFrames)); });
    producer.join(); // queued, not yet delivered
    // Called without running the event loop first, so the block can only come out if the stop
    // itself fetches it.
    rig.manager->stopAudioCapture();
    ASSERT_EQ(rig.systemSound->size(), 1) << "the stop takes in what was on its way";
    EXPECT_EQ(samplesOf<qint16>(rig.systemBlock(0).data).front(), 9);
    rig.startApplications({11, 22});
    // Runs the event loop for 100 ms, time enough for a left-over block to show up in the second
    // mix. The count must stay at 1.
    QTest::qWait(100);
    rig.manager->stopAudioCapture();
    EXPECT_EQ(rig.systemSound->size(), 1);
}

TEST(AudioManager, AnApplicationThatSendsNothingHoldsTheMixBackOnlyUntilTheDeadline)
{
    Rig rig;
    rig.startApplications({11, 22});
    const QList<QPointer<FakeAudioCapture>> apps = rig.factory.applicationCaptures();
    const qint64 madeAt = QDateTime::currentMSecsSinceEpoch();
    apps[0]->deliver(endingAt(int16Block(5, kChunkFrames), madeAt));
    rig.manager->processMixedAudio();
    // Application 11 alone is not enough yet: sending now would leave out sound that 22 might
    // still deliver for the same moment.
    EXPECT_EQ(rig.systemSound->size(), 0) << "application 22 may still send";
    // The mix timer goes on; a deadline later the silent one is silence.
    const auto mixedFrames = [&] {
        // The timer may send the sound in several pieces, so frames are added up instead of
        // counting blocks.
        qint64 frames = 0;
        for (int i = 0; i < rig.systemSound->size(); ++i)
            frames += rig.systemBlock(i).sampleCount;
        return frames;
    };
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return mixedFrames() >= kChunkFrames; }, 5000));
    // No silence may come before the first sound, so the very first sample is already 5.
    EXPECT_EQ(samplesOf<qint16>(rig.systemBlock(0).data).front(), 5) << "the mix begins with the first sound";
}

TEST(AudioManager, MicrophoneFollowsItsListAndPassesBlocksThrough)
{
    {
        LogCapture log;
        Rig rig;
        rig.microphones.devices = {{QStringLiteral("mic-1"), QStringLiteral("Built-in"), true},
                                   {QStringLiteral("mic-2"), QStringLiteral("USB"), false}};
        // Not the default device, so the start call shows that the selection wins over the
        // default.
        rig.microphones.selected = QStringLiteral("mic-2");
        rig.manager->startMicrophoneCapture();
        EXPECT_EQ(rig.microphone()->calls, QStringList{QStringLiteral("start:mic-2")});
        EXPECT_EQ(rig.manager->microphoneCapture(), rig.microphone());
        EXPECT_TRUE(log.has(QStringLiteral("[AudioManager][MIC] 可用麦克风设备数量: 2")));
        EXPECT_TRUE(log.has(QStringLiteral("\"USB\" ID: \"mic-2\"")));
        EXPECT_TRUE(log.has(QStringLiteral("[AudioManager][MIC] 本次启动目标设备ID: \"mic-2\"")));
        EXPECT_TRUE(log.has(QStringLiteral("[AudioManager] 麦克风已启动 设备: \"mic-2\"")));

        const AudioData block = int16Block(77, 480, 1);
        rig.microphone()->deliver(block);
        ASSERT_EQ(rig.microphoneSound->size(), 1);
        EXPECT_EQ(rig.microphoneSound->at(0).at(0).value<AudioData>().data, block.data);
        // Microphone sound must not leak into the system-sound signal.
        EXPECT_EQ(rig.systemSound->size(), 0);

        // A second start while capturing is refused with a warning.
        rig.manager->startMicrophoneCapture();
        EXPECT_TRUE(log.hasWarning(QStringLiteral("[AudioManager] 麦克风已在捕获中")));
        rig.manager->stopMicrophoneCapture();
        EXPECT_FALSE(rig.microphone()->isCapturing());
        EXPECT_TRUE(log.has(QStringLiteral("[AudioManager] 麦克风已停止")));
    }
    {
        LogCapture log;
        // Without a list the microphone still starts, with an empty id for the default device,
        // whereas system sound in device mode refuses.
        Rig rig(false);
        rig.factory.created.value(1)->startSucceeds = false;
        rig.manager->startMicrophoneCapture();
        // The attempt is logged even though the fake refuses it, so the warning below comes from a
        // real start call.
        EXPECT_EQ(rig.microphone()->calls, QStringList{QStringLiteral("start:")});
        EXPECT_TRUE(log.has(QStringLiteral("[AudioManager][MIC] 本次启动目标设备ID: <default>")));
        EXPECT_TRUE(log.hasWarning(QStringLiteral("[AudioManager] 麦克风启动失败")));
    }
}

TEST(AudioManager, SettersSignalOnlyChanges)
{
    // The setters need no capture, so the factory may return null.
    AudioManager manager(nullptr, [](AudioCapture::CaptureType, QObject*) { return nullptr; });
    QSignalSpy system(&manager, &AudioManager::systemAudioEnabledChanged);
    QSignalSpy microphone(&manager, &AudioManager::microphoneEnabledChanged);
    QSignalSpy mode(&manager, &AudioManager::audioSourceModeChanged);
    // These repeat the initial values, so the zero below also fixes the defaults: both sounds
    // enabled, device mode.
    manager.setSystemAudioEnabled(true);
    manager.setMicrophoneEnabled(true);
    manager.setAudioSourceMode(AudioManager::AudioSourceMode_Device);
    EXPECT_EQ(system.size() + microphone.size() + mode.size(), 0);
    // Now each value differs from the one held, and each setter must signal exactly once.
    manager.setSystemAudioEnabled(false);
    manager.setMicrophoneEnabled(false);
    manager.setAudioSourceMode(AudioManager::AudioSourceMode_App);
    EXPECT_EQ(system.size(), 1);
    EXPECT_EQ(microphone.size(), 1);
    EXPECT_EQ(mode.size(), 1);
    EXPECT_FALSE(manager.systemAudioEnabled());
    EXPECT_FALSE(manager.microphoneEnabled());
    EXPECT_EQ(manager.audioSourceMode(), AudioManager::AudioSourceMode_App);
}
