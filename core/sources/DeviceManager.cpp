/*
 * Enumerates recordable sources into the manager's list models, either directly in the calling
 * thread or, for cameras, sound devices and audio applications, also through a DeviceListFetcher.
 * Both routes for a list end in the same fill function, so its model is changed in one way
 * wherever the records came from. The fill functions, like the window and screen getters, go
 * through refill(), which swaps the old records for the new ones. The built-in backgrounds stand
 * apart: they are appended without clearing.
 */
#include "sources/DeviceManager.h"

#include "capture/AudioCapture.h"
#include "sources/BuiltinBackgrounds.h"
#include "capture/CameraCapture.h"
#include "sources/DeviceListFetcher.h"
#include "capture/WindowList.h"

#include <QDebug>
#include <QGuiApplication>
#include <QScreen>

#include <functional>
#include <type_traits>

namespace {

// Clears the model, offers it every record in order and returns those it took; a record it
// refuses (a duplicate) is deleted here, so nobody is left holding it. `restore` runs before
// the refill is announced.
template<typename Record, typename Model, typename Add>
QList<Record*> refill(Model* model, const QList<Record*>& records, Add add, const std::function<void()>& restore = {})
{
    // Clearing first matters: a device found again would otherwise be refused as a duplicate of
    // its own old record.
    model->clear();
    QList<Record*> taken;
    for (Record* record : records) {
        if ((model->*add)(record))
            taken.append(record);
        else
            delete record;
    }
    // The default is an empty std::function, and calling an empty one throws.
    if (restore)
        restore();
    // The emit is compiled only for models derived from OwnedRecordListModel, so another model
    // need not have the signal.
    if constexpr (std::is_base_of_v<OwnedRecordListModel, Model>)
        emit model->refilled();
    return taken;
}

// The first matching cause wins, so a denied permission that also leaves raw at 0 logs only the
// permission hint. The last branch needs raw above 0: with raw = 5, windows were found but none
// passed the filters, and the skip counters show which filter dropped them.
void warnAboutEmptyWindowList(const WindowEnumerationDiagnostics& d)
{
    if (d.permissionDenied) {
        qWarning() << "[DeviceManager][X11] 未获取到可录制窗口：X11 被系统拒绝，当前运行实例可能尚未获得屏幕录制授权。";
        qWarning() << "[DeviceManager][X11] 请检查“系统设置 > 隐私与安全性 > 屏幕录制”是否已授权当前应用，并在授权后完全重启应用。";
    } else if (d.timedOut) {
        qWarning() << "[DeviceManager][X11] 未获取到可录制窗口：获取 X11 可共享窗口列表超时。";
        qWarning() << "[DeviceManager][X11] 这通常意味着系统授权流程尚未完成、主线程阻塞，或当前运行实例与已授权条目不一致。";
    } else if (d.failed) {
        qWarning() << "[DeviceManager][X11] 未获取到可录制窗口：窗口枚举 API 调用失败。";
        if (!d.errorText.isEmpty())
            qWarning() << "[DeviceManager][X11] 失败详情:" << d.errorText;
    } else if (d.raw <= 0) {
        qWarning() << "[DeviceManager][X11] 未获取到可录制窗口：当前没有可共享窗口，或目标窗口处于其他 Space / 全屏桌面 / 最小化状态。";
        // Added only if the enumeration ran with off-screen windows included, since being on
        // another desktop is then a less likely explanation.
        if (d.attempted && d.offscreenEnabled)
            qWarning() << "[DeviceManager][X11] 当前已使用 X11(onScreenWindowsOnly=false) 进行枚举；若仍为空，更可能是系统未将该窗口标记为可共享，而不只是当前 Space 不可见。";
    } else {
        qWarning() << "[DeviceManager][X11] 未获取到可录制窗口：系统返回了窗口，但全部被业务过滤规则排除了。";
        qWarning() << "[DeviceManager][X11] 统计 raw=" << d.raw << "skipOwner=" << d.skipOwner
                   << "skipBounds=" << d.skipBounds << "skipWindowId=" << d.skipWindowId
                   << "skipSelfProcess=" << d.skipSelfProcess << "skipSiblingApp=" << d.skipSiblingApp;
    }
}

} // namespace

// Callers name Record explicitly because it cannot be deduced from a lambda or function pointer
// passed as a std::function.
template<typename Record>
DeviceListFetcher* DeviceManager::fetcher(const QString& listName, std::function<QList<Record*>()> fetch,
                                          QList<Record*> (DeviceManager::*fill)(const QList<Record*>&))
{
    return new DeviceListFetcher(
        listName,
        [fetch = std::move(fetch)] {
            // This runs on the worker thread, so it captures only the fetch function and leaves
            // the manager and its models alone.
            const QList<Record*> records = fetch();
            // A list of Record pointers does not convert to a list of QObject pointers; copying by
            // iterators converts each pointer.
            return QList<QObject*>(records.cbegin(), records.cend());
        },
        [this, fill](const QList<QObject*>& objects) {
            // The static_cast holds because fetch and fill share one Record type. After a timeout
            // the list is empty, and filling with it empties the model.
            QList<Record*> records;
            records.reserve(objects.size());
            for (QObject* object : objects)
                records.append(static_cast<Record*>(object));
            (this->*fill)(records);
        },
        this);
}

// Creating a fetcher starts nothing; work begins with its first request. Each list has its own, so
// a camera that hangs does not delay the microphones.
DeviceManager::DeviceManager(QObject* parent)
    : QObject(parent)
    , m_windowListModel(new WindowListModel(this))
    , m_screenListModel(new ScreenListModel(this))
    , m_cameraListModel(new CameraListModel(this))
    , m_audioOutputDeviceListModel(new AudioOutputDeviceListModel(this))
    , m_audioAppSourceListModel(new AudioAppSourceListModel(this))
    , m_microphoneListModel(new MicrophoneListModel(this))
    , m_backgroundListModel(new BackgroundListModel(this))
    , m_cameraFetcher(fetcher<CameraInfo>(QStringLiteral("摄像头"), &CameraCapture::availableCameras,
                                          &DeviceManager::fillCameras))
    , m_audioOutputDeviceFetcher(fetcher<AudioDeviceInfo>(
          QStringLiteral("音频输出设备"), [] { return AudioCapture::availableDevices(AudioCapture::SystemAudio); },
          &DeviceManager::fillAudioOutputDevices))
    , m_audioAppFetcher(fetcher<AudioAppInfo>(QStringLiteral("音频应用"), &AudioCapture::availableAudioApps,
                                              &DeviceManager::fillAudioApps))
    , m_microphoneFetcher(fetcher<AudioDeviceInfo>(
          QStringLiteral("麦克风"), [] { return AudioCapture::availableDevices(AudioCapture::Microphone); },
          &DeviceManager::fillMicrophones))
{
}

void DeviceManager::initializeBackgrounds()
{
    const QStringList names = builtinBackgroundFileNames();
    for (int i = 0; i < names.size(); ++i) {
        auto* background = new BackgroundInfo();
        // The number follows text order: "1.jpg" gets 0 and "10.jpg" gets 1.
        background->setIndex(i);
        const QString url = builtinBackgroundImagePath(names.at(i));
        // This also derives the entry's id from the path, so it comes before the entry is offered
        // to the model.
        background->setImagePath(url);
        background->setThumbnailUrl(url);
        if (!m_backgroundListModel->addBackground(background))
            delete background;
    }
    qDebug() << "[DeviceManager] 背景列表已加载" << names.size() << "张";
}

QList<WindowInfo*> DeviceManager::getAvailableWindows()
{
    WindowEnumerationDiagnostics diagnostics;
    const QList<WindowInfo*> windows = WindowList::availableWindows(&diagnostics);
    if (windows.isEmpty())
        warnAboutEmptyWindowList(diagnostics);
    // An empty result is passed on too, so windows that are gone leave the list.
    return refill(m_windowListModel, windows, &WindowListModel::addWindow);
}

QList<OkuScreenInfo*> DeviceManager::getAvailableScreens()
{
    QList<OkuScreenInfo*> screens;
    const QList<QScreen*> qtScreens = QGuiApplication::screens();
    for (int i = 0; i < qtScreens.size(); ++i) {
        const QScreen* qtScreen = qtScreens.at(i);
        auto* screen = new OkuScreenInfo();
        screen->setIndex(i);
        screen->setName(qtScreen->name());
        screen->setManufacturer(qtScreen->manufacturer());
        screen->setModel(qtScreen->model());
        screen->setOrientation(qtScreen->orientation());
        // Qt gives this size in device-independent pixels: a 3840 x 2160 screen at a scale of 2
        // reports 1920 x 1080.
        screen->setWidth(qtScreen->size().width());
        screen->setHeight(qtScreen->size().height());
        screen->setRefreshRate(qtScreen->refreshRate());
        screens.append(screen);
    }
    return refill(m_screenListModel, screens, &ScreenListModel::addScreen);
}

QList<CameraInfo*> DeviceManager::getAvailableCameras()
{
    // A worker fetch already under way is not cancelled; when it delivers, it refills the list
    // again and replaces the records returned here.
    return fillCameras(CameraCapture::availableCameras());
}

QList<AudioDeviceInfo*> DeviceManager::getAvailableAudioOutputDevices()
{
    return fillAudioOutputDevices(AudioCapture::availableDevices(AudioCapture::SystemAudio));
}

QList<AudioAppInfo*> DeviceManager::getAvailableAudioApps()
{
    return fillAudioApps(AudioCapture::availableAudioApps());
}

QList<AudioDeviceInfo*> DeviceManager::getAvailableMicrophones()
{
    return fillMicrophones(AudioCapture::availableDevices(AudioCapture::Microphone));
}

void DeviceManager::refreshAvailableCameras()
{
    // Calls made during a running fetch are merged: three of them lead to one further fetch, not
    // three.
    m_cameraFetcher->request();
}

void DeviceManager::refreshAvailableAudioOutputDevices()
{
    m_audioOutputDeviceFetcher->request();
}

void DeviceManager::refreshAvailableAudioApps()
{
    m_audioAppFetcher->request();
}

void DeviceManager::refreshAvailableMicrophones()
{
    m_microphoneFetcher->request();
}

QList<CameraInfo*> DeviceManager::fillCameras(const QList<CameraInfo*>& cameras)
{
    return refill(m_cameraListModel, cameras, &CameraListModel::addCamera);
}

QList<AudioDeviceInfo*> DeviceManager::fillAudioOutputDevices(const QList<AudioDeviceInfo*>& devices)
{
    return refill(m_audioOutputDeviceListModel, devices, &AudioDeviceListModel::addDevice);
}

QList<AudioAppInfo*> DeviceManager::fillAudioApps(const QList<AudioAppInfo*>& apps)
{
    // The ticks are carried by process id: a restarted application comes back unticked.
    const QList<quint32> kept = m_audioAppSourceListModel->selectedProcessIds();
    // The ids are read beforehand because refill() clears the rows that hold the ticks. Capturing
    // them by reference works since refill() calls this before it returns. With 100 and 200 ticked
    // before and 200 and 300 found now, 200 is ticked again and 300 is left as it came.
    return refill(m_audioAppSourceListModel, apps, &AudioAppSourceListModel::addApp, [this, &kept] {
        for (const quint32 processId : kept)
            m_audioAppSourceListModel->setSelectedByProcessId(processId, true);
    });
}

QList<AudioDeviceInfo*> DeviceManager::fillMicrophones(const QList<AudioDeviceInfo*>& microphones)
{
    // Microphones and output devices share a record type and fill signature, so the compiler would
    // not notice if the two fill functions were swapped.
    return refill(m_microphoneListModel, microphones, &AudioDeviceListModel::addDevice);
}
