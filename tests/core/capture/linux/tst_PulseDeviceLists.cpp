// Microphone, output and application lists of the test server.
#include "capture/AudioAppInfo.h"
#include "capture/AudioDeviceInfo.h"
#include "capture/linux/PulseAudioCapture.h"
#include "capture/linux/PulseDeviceLists.h"
#include "capture/linux/PulseServerSnapshot.h"
#include "TestEnvironment.h"
#include "TestTone.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <pulse/simple.h>

#include <memory>

namespace {

// A module loaded on the test server for one test.
class LoadedModule
{
public:
    // pactl prints the index of the module it loaded, and that text is kept as the handle for
    // unloading. If the load fails, m_index stays empty and nothing is thrown, so a test has to
    // check isLoaded() before relying on the module.
    explicit LoadedModule(const QStringList& arguments)
    {
        QByteArray output;
        if (TestEnvironment::run(QStringLiteral("pactl"), QStringList{QStringLiteral("load-module")} + arguments,
                                 &output) == 0)
            m_index = QString::fromUtf8(output).trimmed();
    }
    // Also runs when a failed ASSERT returns from the test early, so the module does not stay on
    // the shared server for later tests. With an empty index there is nothing to unload.
    ~LoadedModule()
    {
        if (!m_index.isEmpty())
            TestEnvironment::run(QStringLiteral("pactl"), {QStringLiteral("unload-module"), m_index});
    }
    bool isLoaded() const { return !m_index.isEmpty(); }

private:
    QString m_index;
};

// Takes over the raw pointers of a returned list, so they are deleted even when an ASSERT leaves
// the test early. The caller must not delete them as well.
template<typename T>
std::vector<std::unique_ptr<T>> owned(const QList<T*>& list)
{
    std::vector<std::unique_ptr<T>> result;
    for (T* item : list) {
        // An item with a QObject parent would be deleted by that parent too, a second time after
        // the unique_ptr.
        EXPECT_EQ(item->parent(), nullptr);
        result.emplace_back(item);
    }
    return result;
}

// Looks an entry up by exact id. The result is borrowed from the list and is valid only as long as
// the list lives; nullptr means no entry has that id.
template<typename T>
const T* findDevice(const std::vector<std::unique_ptr<T>>& list, const QString& id)
{
    for (const auto& item : list) {
        if (item->id() == id)
            return item.get();
    }
    return nullptr;
}

TEST(PulseDeviceLists, MicrophonesAreTheSourcesThatAreNoMonitors)
{
    // A second source that is no monitor, on either server (PipeWire's has no sine source).
    LoadedModule second({QStringLiteral("module-remap-source"), QStringLiteral("source_name=korvanta_mic2"),
                         QStringLiteral("master=") + qEnvironmentVariable("KORVANTA_TEST_SINE_SOURCE")});
    ASSERT_TRUE(second.isLoaded());

    const auto microphones = owned(AudioCapture::availableDevices(AudioCapture::Microphone));
    const AudioDeviceInfo* sine = findDevice(microphones, qEnvironmentVariable("KORVANTA_TEST_SINE_SOURCE"));
    const AudioDeviceInfo* other = findDevice(microphones, QStringLiteral("korvanta_mic2"));
    ASSERT_NE(sine, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(sine->isDefault());
    EXPECT_FALSE(other->isDefault());
    EXPECT_FALSE(sine->name().isEmpty());
    // Counted over the whole list, because the two checks above say nothing about a third source
    // that might also claim to be the default.
    int defaults = 0;
    for (const auto& microphone : microphones) {
        EXPECT_FALSE(microphone->isLoopback());
        EXPECT_FALSE(microphone->id().endsWith(QStringLiteral(".monitor"))) << microphone->id().toStdString();
        defaults += microphone->isDefault() ? 1 : 0;
    }
    EXPECT_EQ(defaults, 1);
}

TEST(PulseDeviceLists, OutputsAreTheSinksAndCountAsLoopback)
{
    LoadedModule second({QStringLiteral("module-null-sink"), QStringLiteral("sink_name=korvanta_out2")});
    ASSERT_TRUE(second.isLoaded());

    const auto outputs = owned(AudioCapture::availableDevices(AudioCapture::SystemAudio));
    const AudioDeviceInfo* main = findDevice(outputs, qEnvironmentVariable("KORVANTA_TEST_NULL_SINK"));
    const AudioDeviceInfo* other = findDevice(outputs, QStringLiteral("korvanta_out2"));
    ASSERT_NE(main, nullptr);
    ASSERT_NE(other, nullptr);
    // The sink is looked up by its id, while name() gives a different, readable text.
    EXPECT_EQ(main->name(), QStringLiteral("Korvanta_Null_Output"));
    EXPECT_TRUE(main->isDefault());
    EXPECT_FALSE(other->isDefault());
    for (const auto& output : outputs)
        EXPECT_TRUE(output->isLoopback());
}

TEST(PulseDeviceLists, ApplicationsArePlayingProcessesButNeverThisOne)
{
    TestTone tone(440.0, 20.0);
    ASSERT_TRUE(tone.play());
    // A playback stream of this process, which must stay out of the list.
    const pa_sample_spec sampleSpec{PA_SAMPLE_S16LE, 48000, 2};
    // The null server and device select the defaults. The call returns once the stream is set up,
    // so the server already knows this stream when the list is read below.
    pa_simple* own = pa_simple_new(nullptr, "korvanta-own-stream", PA_STREAM_PLAYBACK, nullptr, "own",
                                   &sampleSpec, nullptr, nullptr, nullptr);
    ASSERT_NE(own, nullptr);
    const uint ownPid = uint(QCoreApplication::applicationPid());
    const uint tonePid = uint(tone.pid());

    std::vector<std::unique_ptr<AudioAppInfo>> apps;
    // The player's stream appears on the server some time after play(), so the list is read
    // repeatedly. Each pass replaces apps and frees the previous entries; the checks below use the
    // pass that first held the tone.
    ASSERT_TRUE(TestEnvironment::waitFor(
        [&] {
            apps = owned(AudioCapture::availableAudioApps());
            return std::any_of(apps.begin(), apps.end(), [&](const auto& a) { return a->processId() == tonePid; });
        },
        5000));
    // Freed only after the last list was read. Freed earlier, the stream would be missing anyway
    // and the check against ownPid would prove nothing.
    pa_simple_free(own);

    int tones = 0;
    for (const auto& app : apps) {
        EXPECT_NE(app->processId(), ownPid);
        if (app->processId() != tonePid)
            continue;
        ++tones;
        EXPECT_EQ(app->sessionId(), QString::number(tonePid));
        EXPECT_EQ(app->displayName(), QStringLiteral("korvanta-test-tone"));
        // The link in /proc exists only while the process runs, so the tone must still be playing
        // here.
        const QString program = QFileInfo(QStringLiteral("/proc/%1/exe").arg(tonePid)).symLinkTarget();
        EXPECT_EQ(app->iconPath(), program);
        EXPECT_EQ(app->processName(), QFileInfo(program).fileName());
        EXPECT_FALSE(app->isSelected());
        // Setting true twice must give one signal: the first call changes the value from false,
        // the second changes nothing.
        QSignalSpy selected(app.get(), &AudioAppInfo::isSelectedChanged);
        app->setIsSelected(true);
        app->setIsSelected(true);
        EXPECT_EQ(selected.count(), 1);
    }
    EXPECT_EQ(tones, 1);
}

TEST(PulseDeviceLists, ApplicationRecordsFromAServerSnapshot)
{
    PulseServerSnapshot server;
    auto input = [](uint index, uint pid, const QString& name, const QString& binary) {
        PulseServerSnapshot::SinkInput in;
        in.index = index;
        in.processId = pid;
        in.applicationName = name;
        in.processBinary = binary;
        return in;
    };
    // Of the five inputs two entries remain: 0 opens the entry for process 500, 1 has no process,
    // 2 belongs to the process passed as this one (77), 3 repeats process 500 and adds nothing,
    // and 4 opens the entry for 600.
    server.sinkInputs = {input(0, 500, QStringLiteral("Player"), QStringLiteral("player")),
                         input(1, 0, QStringLiteral("Module"), QString()),
                         input(2, 77, QStringLiteral("Self"), QStringLiteral("self")),
                         input(3, 500, QStringLiteral("Player again"), QStringLiteral("player")),
                         input(4, 600, QString(), QString())};
    const auto apps = owned(PulseDeviceLists::audioAppsFrom(server, 77));
    // An ASSERT, since the lines below index the list. Entries keep the order in which their
    // processes first appear, and the first input supplies the name: "Player", not "Player again".
    ASSERT_EQ(apps.size(), 2u);
    EXPECT_EQ(apps[0]->processId(), 500u);
    EXPECT_EQ(apps[0]->displayName(), QStringLiteral("Player"));
    EXPECT_EQ(apps[0]->processName(), QStringLiteral("player"));
    EXPECT_EQ(apps[1]->sessionId(), QStringLiteral("600"));
    // With neither an application name nor a binary, both names fall back to the process id.
    EXPECT_EQ(apps[1]->displayName(), QStringLiteral("PID-600"));
    EXPECT_EQ(apps[1]->processName(), QStringLiteral("PID-600"));
}

TEST(PulseDeviceLists, FactoryMakesUnstartedCapturesOfTheType)
{
    // Owns the captures made below and deletes them when the test ends.
    QObject parent;
    for (AudioCapture::CaptureType type : {AudioCapture::SystemAudio, AudioCapture::Microphone}) {
        AudioCapture* capture = AudioCapture::create(type, &parent);
        ASSERT_NE(qobject_cast<PulseAudioCapture*>(capture), nullptr);
        EXPECT_EQ(capture->parent(), &parent);
        EXPECT_EQ(capture->captureType(), type);
        EXPECT_FALSE(capture->isCapturing());
        EXPECT_TRUE(capture->enabledRecord());
        EXPECT_EQ(capture->supportsProcessCapture(), type == AudioCapture::SystemAudio);
    }
}

} // namespace
