// The catalog of recordable sources, filled from the test X server, PulseAudio and a lavfi
// camera back-end.
#include "sources/BuiltinBackgrounds.h"
#include "capture/CameraCapture.h"
#include "CapturedMessages.h"
#include "FetchedLists.h"
#include "sources/DeviceManager.h"
#include "sources/KorvantaImageProvider.h"
#include "LavfiCameraBackend.h"
#include "PrivateSoundServer.h"
#include "PrivateXServer.h"
#include "SilentSoundServer.h"
#include "sources/DeviceListFetcher.h"
#include "TestEnvironment.h"
#include "TestTone.h"
#include "TestWindow.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Sets a variable of the environment while it lives: DISPLAY points the process's own X
// connections (not Qt's) at another display, PULSE_SERVER its sound clients at another server.
// Sound lists are read on workers: change it only while none is fetched.
class ScopedEnvironment
{
public:
    // The old value is saved in the initializer list, before the body overwrites it. The name is
    // kept as a pointer and not copied, so it must outlive the object; the callers pass string
    // literals.
    ScopedEnvironment(const char* name, const QString& value)
        : m_name(name)
        , m_previous(qgetenv(name))
    {
        qputenv(name, value.toLocal8Bit());
    }
    // Runs at the end of the enclosing scope. Objects declared after this one are destroyed first,
    // while the changed value still holds.
    ~ScopedEnvironment() { qputenv(m_name, m_previous); }

private:
    const char* m_name;
    QByteArray m_previous;
};

// Gives the position of the first record that matches, or -1 when none does or the list is empty.
// Callers name Record themselves, since it can't be deduced from a lambda passed as a
// std::function.
template<typename Record>
int rowOf(const QList<Record*>& records, const std::function<bool(const Record*)>& matches)
{
    for (int i = 0; i < records.size(); ++i) {
        if (matches(records.at(i)))
            return i;
    }
    return -1;
}

} // namespace

// The listing function gives the expected order, and the catalog must repeat it row by row.
TEST(DeviceManager, BuiltinBackgroundsFillTheCatalogInNameOrder)
{
    DeviceManager manager;
    manager.initializeBackgrounds();
    const QStringList names = builtinBackgroundFileNames();
    ASSERT_EQ(names.size(), 34);
    BackgroundListModel* catalog = manager.backgroundListModel();
    ASSERT_EQ(catalog->rowCount(), 34);
    // The first two rows and the last one stand for the rest. Index 33 is valid because both sizes
    // were asserted to be 34.
    for (int i : {0, 1, 33}) {
        const QModelIndex row = catalog->index(i);
        const QString url = QStringLiteral("qrc:/korvanta_core/src/resources/background/") + names.at(i);
        EXPECT_EQ(catalog->data(row, BackgroundListModel::BackgroundIndexRole), QVariant(i));
        EXPECT_EQ(catalog->data(row, BackgroundListModel::BackgroundImagePathRole), QVariant(url));
        // The thumbnail role gives the same URL as the full picture.
        EXPECT_EQ(catalog->data(row, BackgroundListModel::BackgroundThumbnailUrlRole), QVariant(url));
    }
    EXPECT_EQ(catalog->getFirstBackgroundImagePath(), QStringLiteral("qrc:/korvanta_core/src/resources/background/1.jpg"));
}

TEST(DeviceManager, ScreensComeFromQtInItsOrder)
{
    DeviceManager manager;
    const QList<OkuScreenInfo*> screens = manager.getAvailableScreens();
    const QList<QScreen*> qtScreens = QGuiApplication::screens();
    // Asserted, not just expected, because the loop uses one index for both lists.
    ASSERT_EQ(screens.size(), qtScreens.size());
    ASSERT_EQ(manager.screenListModel()->rowCount(), qtScreens.size());
    for (int i = 0; i < screens.size(); ++i) {
        EXPECT_EQ(screens.at(i)->index(), i);
        EXPECT_EQ(screens.at(i)->name(), qtScreens.at(i)->name());
        EXPECT_EQ(screens.at(i)->width(), qtScreens.at(i)->size().width());
        EXPECT_EQ(screens.at(i)->height(), qtScreens.at(i)->size().height());
        EXPECT_EQ(manager.screenListModel()->data(manager.screenListModel()->index(i), ScreenListModel::ScreenNameRole),
                  QVariant(qtScreens.at(i)->name()));
    }
    // A refill replaces every record.
    QPointer<OkuScreenInfo> old(screens.first());
    // The QPointer becomes null as soon as its record is deleted, without the event loop running.
    // The pointers in screens must therefore not be used after this call.
    manager.refreshAvailableScreens();
    EXPECT_TRUE(old.isNull());
    EXPECT_EQ(manager.screenListModel()->rowCount(), qtScreens.size());
}

TEST(DeviceManager, CamerasAreThePhysicalOnes)
{
    auto backend = std::make_shared<LavfiCameraBackend>();
    // Three devices go in and the one named as a virtual camera is left out. usb-3 thus moves up
    // to row 1, and its index role says 1, not its place 2 in the back-end's list.
    backend->setDevices({LavfiCameraBackend::device(QStringLiteral("usb-1"), QStringLiteral("HD Webcam"), {QSize(640, 480)}),
                         LavfiCameraBackend::device(QStringLiteral("usb-2"), QStringLiteral("OBS Virtual Camera"), {QSize(640, 480)}),
                         LavfiCameraBackend::device(QStringLiteral("usb-3"), QStringLiteral("Desk Camera"), {QSize(640, 480)})});
    CameraCapture::setDeviceBackend(backend);
    DeviceManager manager;
    const QList<CameraInfo*> cameras = manager.getAvailableCameras();
    // The back-end is set for the whole process, so it is taken out right after the fill, before
    // an assertion can leave the test early.
    CameraCapture::setDeviceBackend(nullptr);
    CameraListModel* model = manager.cameraListModel();
    ASSERT_EQ(cameras.size(), 2);
    ASSERT_EQ(model->rowCount(), 2);
    // The returned pointers are the model's own records, with the model as their parent, so
    // callers must not delete them.
    EXPECT_EQ(model->deviceAt(0), cameras.at(0));
    EXPECT_EQ(cameras.at(0)->parent(), model);
    EXPECT_EQ(model->data(model->index(1), CameraListModel::CameraDeviceIdRole), QVariant(QStringLiteral("usb-3")));
    EXPECT_EQ(model->data(model->index(1), CameraListModel::CameraIndexRole), QVariant(1));
}

TEST(DeviceManager, AudioDeviceRefillsReturnToTheSystemDefault)
{
    DeviceManager manager;
    const QString sine = qEnvironmentVariable("KORVANTA_TEST_SINE_SOURCE");
    const QString sink = qEnvironmentVariable("KORVANTA_TEST_NULL_SINK");
    const QList<AudioDeviceInfo*> microphones = manager.getAvailableMicrophones();
    ASSERT_GE(rowOf<AudioDeviceInfo>(microphones, [&](const AudioDeviceInfo* d) { return d->id() == sine; }), 0);
    MicrophoneListModel* mics = manager.microphoneListModel();
    // Nothing has been selected yet, so this is the default choice: the sine source here and the
    // null sink for the outputs below.
    EXPECT_EQ(mics->selectedDeviceId(), sine);
    EXPECT_EQ(manager.getAvailableAudioOutputDevices().isEmpty(), false);
    EXPECT_EQ(manager.audioOutputDeviceListModel()->selectedDeviceId(), sink);

    // The user's choice does not survive a refill: the default device is chosen again.
    QByteArray module;
    // pactl prints the index of the module it loads. It is kept to unload the module at the end,
    // trimmed of its line break.
    ASSERT_EQ(TestEnvironment::run(QStringLiteral("pactl"),
                                   {QStringLiteral("load-module"), QStringLiteral("module-sine-source"),
                                    QStringLiteral("source_name=korvanta_second_mic")},
                                   &module),
              0);
    manager.refreshAvailableMicrophones();
    // The list is filled from a worker; before it has settled, the new microphone may not be there
    // to select.
    ASSERT_TRUE(FetchedLists::settled(&manager));
    mics->selectDeviceById(QStringLiteral("korvanta_second_mic"));
    EXPECT_EQ(mics->selectedDeviceId(), QStringLiteral("korvanta_second_mic"));
    manager.refreshAvailableMicrophones();
    ASSERT_TRUE(FetchedLists::settled(&manager));
    // The second microphone is still loaded at this point, so the choice is lost through the
    // refill itself and not because the device went away.
    EXPECT_EQ(mics->selectedDeviceId(), sine);
    TestEnvironment::run(QStringLiteral("pactl"), {QStringLiteral("unload-module"), QString::fromLatin1(module.trimmed())});
}

// The sound lists are asked of the server on workers: a refresh returns at once, the list comes
// when the server answers, and one that does not answer within the limit gives an empty list
// and a log line, the last known list standing until then.
TEST(DeviceManager, SoundListsArriveWhenTheServerAnswers)
{
    PrivateSoundServer late({QStringLiteral("module-null-sink sink_name=late_sink"),
                             QStringLiteral("module-sine-source source_name=late_mic rate=48000")});
    ASSERT_TRUE(late.start());
    SilentSoundServer silent;
    ASSERT_TRUE(silent.start());
    DeviceManager manager;
    using Refresh = void (DeviceManager::*)();
    // Both lists go through the same steps, with the refresh called through a member pointer. The
    // rows point at models of the manager above, which must outlive them.
    const struct
    {
        const char* name;
        Refresh refresh;
        AudioDeviceListModel* list;
        QString device;
    } kinds[] = {
        {"microphones", &DeviceManager::refreshAvailableMicrophones, manager.microphoneListModel(),
         QStringLiteral("late_mic")},
        {"outputs", &DeviceManager::refreshAvailableAudioOutputDevices, manager.audioOutputDeviceListModel(),
         QStringLiteral("late_sink")},
    };
    const auto listed = [](const AudioDeviceListModel* list, const QString& id) {
        for (int row = 0; row < list->rowCount(); ++row) {
            if (list->deviceAt(row)->id() == id)
                return true;
        }
        return false;
    };
    {
        ScopedEnvironment server("PULSE_SERVER", late.address());
        // Paused before the refreshes, so that both requests are still waiting when the counts are
        // checked.
        late.setPaused(true);
        std::vector<std::unique_ptr<QSignalSpy>> refills;
        for (const auto& kind : kinds) {
            // The spy is made before its refresh, so a refill can't slip past it.
            refills.push_back(std::make_unique<QSignalSpy>(kind.list, &OwnedRecordListModel::refilled));
            (manager.*kind.refresh)();
        }
        // The event loop goes on while the server is stopped; nothing has come.
        QTest::qWait(800);
        for (std::size_t i = 0; i < std::size(kinds); ++i)
            EXPECT_EQ(refills[i]->count(), 0) << kinds[i].name;
        late.setPaused(false);
        for (std::size_t i = 0; i < std::size(kinds); ++i) {
            SCOPED_TRACE(kinds[i].name);
            // wait() looks for a further signal. A list that was refilled while the loop waited
            // for the other one would time out, so the count is looked at first.
            ASSERT_TRUE(refills[i]->count() > 0 || refills[i]->wait(5000));
            EXPECT_TRUE(listed(kinds[i].list, kinds[i].device));
        }
        // The end of this scope changes PULSE_SERVER back, so no worker may still be fetching.
        ASSERT_TRUE(FetchedLists::settled(&manager));
    }
    {
        ScopedEnvironment server("PULSE_SERVER", silent.address());
        CapturedMessages log;
        QElapsedTimer clock;
        // Started before the requests, so the elapsed time can't come out shorter than the limit
        // they waited for.
        clock.start();
        for (const auto& kind : kinds)
            (manager.*kind.refresh)();
        // Empty lists can serve as the sign that the limit has passed because the block above left
        // a device in each of them.
        const auto allEmpty = [&] {
            return std::all_of(std::begin(kinds), std::end(kinds), [](const auto& k) { return k.list->rowCount() == 0; });
        };
        // The event loop hasn't run since the refreshes, so these are still the devices of the
        // other server.
        for (const auto& kind : kinds)
            EXPECT_TRUE(listed(kind.list, kind.device)) << kind.name << ": the last known list stands";
        ASSERT_TRUE(TestEnvironment::waitFor(allEmpty, 10000));
        EXPECT_GE(clock.elapsed(), DeviceListFetcher::kLimitMs);
        ASSERT_TRUE(FetchedLists::settled(&manager));
        // One warning per list, two in all, so neither request gives up silently or reports twice.
        EXPECT_EQ(log.count(QtWarningMsg, QStringLiteral("[DeviceManager] 设备列表 3 秒内未取到，按空列表处理:")),
                  int(std::size(kinds)));
        // Two connections for two refreshes show that both requests reached the silent server and
        // were not refused.
        EXPECT_EQ(silent.accepted(), int(std::size(kinds)));
    }
}

TEST(DeviceManager, ApplicationTicksSurviveARefillByProcessId)
{
    TestTone first(440.0, 30.0);
    TestTone second(660.0, 30.0);
    ASSERT_TRUE(first.play());
    ASSERT_TRUE(second.play());
    DeviceManager manager;
    AudioAppSourceListModel* apps = manager.audioAppSourceListModel();
    const uint firstPid = uint(first.pid());
    const uint secondPid = uint(second.pid());
    // Asking for the applications fills the list anew, so every poll through this helper is a
    // refill that the ticks have to survive.
    const auto listed = [&](uint pid) {
        const QList<AudioAppInfo*> found = manager.getAvailableAudioApps();
        return rowOf<AudioAppInfo>(found, [&](const AudioAppInfo* a) { return a->processId() == pid; }) >= 0;
    };
    // A player is listed some time after it starts, so both are awaited before they are ticked by
    // process id.
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return listed(firstPid) && listed(secondPid); }, 5000));

    apps->setSelectedByProcessId(firstPid, true);
    apps->setSelectedByProcessId(secondPid, true);
    ASSERT_EQ(apps->selectedCount(), 2);
    manager.refreshAvailableAudioApps();
    ASSERT_TRUE(FetchedLists::settled(&manager));
    EXPECT_EQ(apps->selectedCount(), 2);
    EXPECT_EQ(apps->selectedProcessIds().size(), 2);

    second.stop();
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return !listed(secondPid); }, 5000));
    // The tick of the stopped player goes with its entry, while the first one has lasted through
    // all the polls.
    EXPECT_EQ(apps->selectedProcessIds(), QList<quint32> {firstPid});
}

TEST(DeviceManager, WindowsFillThePickerAndTheImageProvider)
{
    TestWindow window(
        TestWindow::foreignOptions(QStringLiteral("korvanta-device-manager"), Qt::green, QRect(200, 150, 320, 240)));
    ASSERT_TRUE(window.show());
    // Made before the windows are listed and never handed to the manager: the thumbnails have to
    // reach it without a link made here.
    KorvantaImageProvider provider;
    DeviceManager manager;
    const QList<WindowInfo*> windows = manager.getAvailableWindows();
    // Other windows may be listed too, so the test's own is found by its id. The same position
    // then serves as the row in the model.
    const int position =
        rowOf<WindowInfo>(windows, [&](const WindowInfo* w) { return w->hwnd() == qint64(window.windowId()); });
    ASSERT_GE(position, 0);
    WindowListModel* model = manager.windowListModel();
    EXPECT_EQ(model->totalWindowCount(), windows.size());
    EXPECT_EQ(model->data(model->index(position), WindowListModel::WindowNameRole),
              QVariant(QStringLiteral("korvanta-device-manager")));
    QSize size;
    const QImage thumbnail = provider.requestImage(QStringLiteral("thumbnail/%1").arg(window.windowId()), &size, QSize());
    ASSERT_FALSE(thumbnail.isNull());
    // The window is plain green, so the middle pixel tells whether the thumbnail shows its
    // content.
    EXPECT_EQ(thumbnail.pixelColor(thumbnail.width() / 2, thumbnail.height() / 2), QColor(Qt::green));

    // An enumeration that finds nothing empties the picker and the provider, and says why.
    const qint64 shown = window.windowId();
    // The id was copied first, because the provider is asked for this thumbnail again after the
    // window is gone.
    window.close();
    PrivateXServer empty(QSize(800, 600));
    ASSERT_TRUE(empty.start());
    CapturedMessages messages;
    {
        // The private server has no windows, so the listing succeeds with nothing in it, unlike
        // the failed call in the next test.
        ScopedEnvironment display("DISPLAY", empty.display());
        EXPECT_TRUE(manager.getAvailableWindows().isEmpty());
    }
    EXPECT_EQ(model->totalWindowCount(), 0);
    EXPECT_TRUE(provider.requestImage(QStringLiteral("thumbnail/%1").arg(shown), &size, QSize()).isNull());
    EXPECT_EQ(messages.count(QtWarningMsg, QStringLiteral("[DeviceManager][X11] 未获取到可录制窗口：当前没有可共享窗口")), 1);
    EXPECT_EQ(messages.count(QtWarningMsg, QStringLiteral("[DeviceManager][X11] 当前已使用 X11(onScreenWindowsOnly=false)")), 1);
}

// An empty picker has different causes, and the log must tell them apart: here a listing that
// fails, then one whose only window is filtered out.
TEST(DeviceManager, EmptyWindowListsSayWhy)
{
    PrivateXServer server(QSize(800, 600));
    ASSERT_TRUE(server.start());
    DeviceManager manager;
    {
        CapturedMessages messages;
        // No X server is expected at this display number, so the enumeration itself fails and its
        // details are logged as well.
        ScopedEnvironment display("DISPLAY", QStringLiteral(":65000"));
        EXPECT_TRUE(manager.getAvailableWindows().isEmpty());
        EXPECT_EQ(messages.count(QtWarningMsg, QStringLiteral("[DeviceManager][X11] 未获取到可录制窗口：窗口枚举 API 调用失败。")), 1);
        EXPECT_EQ(messages.count(QtWarningMsg, QStringLiteral("[DeviceManager][X11] 失败详情:")), 1);
    }
    {
        ScopedEnvironment display("DISPLAY", server.display());
        // Made after DISPLAY was changed, and destroyed before it is changed back.
        TestWindow tiny({Qt::red, QRect(10, 10, 30, 30), QStringLiteral("tiny")});
        ASSERT_TRUE(tiny.show());
        CapturedMessages messages;
        EXPECT_TRUE(manager.getAvailableWindows().isEmpty());
        EXPECT_EQ(messages.count(QtWarningMsg, QStringLiteral("系统返回了窗口，但全部被业务过滤规则排除了。")), 1);
        // The numbers add up: one window was returned, none was skipped for its owner and one for
        // its bounds, which leaves nothing to list. The 30 by 30 window was too small.
        EXPECT_EQ(messages.count(QtWarningMsg, QStringLiteral("[DeviceManager][X11] 统计 raw= 1 skipOwner= 0 skipBounds= 1")), 1);
    }
}
