#pragma once

#include "sources/AudioAppSourceListModel.h"
#include "sources/AudioOutputDeviceListModel.h"
#include "sources/BackgroundListModel.h"
#include "sources/CameraListModel.h"
#include "sources/MicrophoneListModel.h"
#include "sources/ScreenListModel.h"
#include "sources/WindowListModel.h"

#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>

class DeviceListFetcher;

// The recorder's catalog of what can be recorded: one list per kind of source, and the
// built-in backgrounds. Each refill replaces every record of its list and is announced by the
// list's refilled().
class DeviceManager : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(WindowListModel* windowListModel READ windowListModel NOTIFY windowListModelChanged)
    Q_PROPERTY(ScreenListModel* screenListModel READ screenListModel NOTIFY screenListModelChanged)
    Q_PROPERTY(CameraListModel* cameraListModel READ cameraListModel NOTIFY cameraListModelChanged)
    Q_PROPERTY(AudioOutputDeviceListModel* audioOutputDeviceListModel READ audioOutputDeviceListModel NOTIFY
                   audioOutputDeviceListModelChanged)
    Q_PROPERTY(AudioAppSourceListModel* audioAppSourceListModel READ audioAppSourceListModel NOTIFY
                   audioAppSourceListModelChanged)
    Q_PROPERTY(MicrophoneListModel* microphoneListModel READ microphoneListModel NOTIFY microphoneListModelChanged)
    Q_PROPERTY(BackgroundListModel* backgroundListModel READ backgroundListModel NOTIFY backgroundListModelChanged)

public:
    // Creates the models but enumerates nothing, so building a manager does not yet query windows,
    // cameras or audio devices.
    explicit DeviceManager(QObject* parent = nullptr);

    // The manager remains the owner of the models; callers must not delete them or use them after
    // it is gone.
    WindowListModel* windowListModel() const { return m_windowListModel; }
    ScreenListModel* screenListModel() const { return m_screenListModel; }
    CameraListModel* cameraListModel() const { return m_cameraListModel; }
    AudioOutputDeviceListModel* audioOutputDeviceListModel() const { return m_audioOutputDeviceListModel; }
    AudioAppSourceListModel* audioAppSourceListModel() const { return m_audioAppSourceListModel; }
    MicrophoneListModel* microphoneListModel() const { return m_microphoneListModel; }
    BackgroundListModel* backgroundListModel() const { return m_backgroundListModel; }

    // Appends the built-in backgrounds; meant to be called once.
    void initializeBackgrounds();

    // Each enumerates one kind of source, refills its list and returns the records the list
    // took, which live until that list's next refill. Cameras and sound devices are asked of
    // their devices and the sound server, which may be slow: not for the GUI thread.
    QList<WindowInfo*> getAvailableWindows();
    // Records are numbered in the order Qt lists the screens during this call, so indexes from an
    // earlier call may no longer fit.
    QList<OkuScreenInfo*> getAvailableScreens();
    QList<CameraInfo*> getAvailableCameras();
    QList<AudioDeviceInfo*> getAvailableAudioOutputDevices();
    // Ticks survive by process id: if 10 and 20 were ticked and both are still running, both are
    // ticked again after the refill.
    QList<AudioAppInfo*> getAvailableAudioApps();
    QList<AudioDeviceInfo*> getAvailableMicrophones();

    void refreshAvailableWindows() { getAvailableWindows(); }
    void refreshAvailableScreens() { getAvailableScreens(); }
    // These return at once: the list is fetched on a worker and refilled when it arrives, or
    // refilled empty when it has not within DeviceListFetcher::kLimitMs.
    void refreshAvailableCameras();
    void refreshAvailableAudioOutputDevices();
    void refreshAvailableAudioApps();
    void refreshAvailableMicrophones();

signals:
    // A refill emits none of these, because they stand for a change of the model pointer, and the
    // pointers are set once in the constructor.
    void windowListModelChanged();
    void screenListModelChanged();
    void cameraListModelChanged();
    void audioOutputDeviceListModelChanged();
    void audioAppSourceListModelChanged();
    void microphoneListModelChanged();
    void backgroundListModelChanged();

private:
    QList<CameraInfo*> fillCameras(const QList<CameraInfo*>& cameras);
    QList<AudioDeviceInfo*> fillAudioOutputDevices(const QList<AudioDeviceInfo*>& devices);
    QList<AudioAppInfo*> fillAudioApps(const QList<AudioAppInfo*>& apps);
    QList<AudioDeviceInfo*> fillMicrophones(const QList<AudioDeviceInfo*>& microphones);
    template<typename Record>
    DeviceListFetcher* fetcher(const QString& listName, std::function<QList<Record*>()> fetch,
                               QList<Record*> (DeviceManager::*fill)(const QList<Record*>&));

    WindowListModel* m_windowListModel;
    ScreenListModel* m_screenListModel;
    CameraListModel* m_cameraListModel;
    AudioOutputDeviceListModel* m_audioOutputDeviceListModel;
    AudioAppSourceListModel* m_audioAppSourceListModel;
    MicrophoneListModel* m_microphoneListModel;
    BackgroundListModel* m_backgroundListModel;
    DeviceListFetcher* m_cameraFetcher;
    DeviceListFetcher* m_audioOutputDeviceFetcher;
    DeviceListFetcher* m_audioAppFetcher;
    DeviceListFetcher* m_microphoneFetcher;
};
