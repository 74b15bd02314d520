/*
 * Declares what QML can read, set and call to make a recording. A caller fills the list models
 * with the refresh methods, adds layers, writes the settings, may attach the sound early with
 * prepareSound(), and then calls startRecord(). Progress comes back through the change signals of
 * the properties, while the outcome of a start or stop goes to the functions passed along with the
 * call. The class itself holds little state: the initialized flag and the duration text are the
 * only plain values among its fields, and the rest are pointers to the objects that do the work.
 */
#pragma once

#include "sources/AudioOutputDeviceListModel.h"
#include "sources/AudioAppSourceListModel.h"
#include "sources/BackgroundListModel.h"
#include "sources/CameraListModel.h"
#include "capture/FrameData.h"
#include "project/HistoryListModel.h"
#include "sources/LayerListModel.h"
#include "sources/MicrophoneListModel.h"
#include "sources/ScreenListModel.h"
#include "capture/WindowInfo.h"
#include "sources/WindowListModel.h"

#include <QJSValue>
#include <QObject>
#include <QSize>
#include <QString>

// Declared only, since this header just holds pointers to them. Code that calls through such a
// pointer, for example the one from recordController(), has to include the class's own header.
class AudioManager;
class DeviceManager;
class LayerManager;
class RecordController;
class SystemController;
class WindowHoverTracker;
class ZoomEventTracker;

// The one object through which the recorder's QML drives a recording: it lists what can be
// recorded, keeps the layers of the canvas, takes the settings and starts, pauses, resumes,
// stops, restarts and deletes the recording. The work is done by the managers it owns.
class KorvantaEngine : public QObject
{
    Q_OBJECT
    Q_PROPERTY(RecordStatus recordStatus READ recordStatus NOTIFY recordStatusChanged FINAL)
    Q_PROPERTY(bool isInitialized READ isInitialized NOTIFY isInitializedChanged FINAL)
    Q_PROPERTY(LayerListModel* layerListModel READ layerListModel NOTIFY layerListModelChanged FINAL)
    Q_PROPERTY(QSize outputSize READ outputSize WRITE setOutputSize NOTIFY outputSizeChanged FINAL)
    Q_PROPERTY(bool systemAudioEnabled READ systemAudioEnabled WRITE setSystemAudioEnabled
                   NOTIFY systemAudioEnabledChanged FINAL)
    Q_PROPERTY(AudioSourceMode audioSourceMode READ audioSourceMode WRITE setAudioSourceMode
                   NOTIFY audioSourceModeChanged FINAL)
    Q_PROPERTY(int recordFps READ recordFps WRITE setRecordFps NOTIFY recordFpsChanged FINAL)
    Q_PROPERTY(WindowListModel* windowListModel READ windowListModel NOTIFY windowListModelChanged FINAL)
    Q_PROPERTY(ScreenListModel* screenListModel READ screenListModel NOTIFY screenListModelChanged FINAL)
    Q_PROPERTY(CameraListModel* cameraListModel READ cameraListModel NOTIFY cameraListModelChanged FINAL)
    Q_PROPERTY(AudioOutputDeviceListModel* audioOutputDeviceListModel READ audioOutputDeviceListModel
                   NOTIFY audioOutputDeviceListModelChanged FINAL)
    Q_PROPERTY(AudioAppSourceListModel* audioAppSourceListModel READ audioAppSourceListModel
                   NOTIFY audioAppSourceListModelChanged FINAL)
    Q_PROPERTY(MicrophoneListModel* microphoneListModel READ microphoneListModel
                   NOTIFY microphoneListModelChanged FINAL)
    Q_PROPERTY(BackgroundListModel* backgroundListModel READ backgroundListModel
                   NOTIFY backgroundListModelChanged FINAL)
    Q_PROPERTY(HistoryListModel* historyListModel READ historyListModel NOTIFY historyListModelChanged FINAL)
    Q_PROPERTY(bool microphoneEnabled READ microphoneEnabled WRITE setMicrophoneEnabled
                   NOTIFY microphoneEnabledChanged FINAL)
    // While recording: some of the sound is missing (the sound server went away) and silence
    // stands for it until the sound comes back.
    Q_PROPERTY(bool soundMissing READ soundMissing NOTIFY soundMissingChanged FINAL)
    Q_PROPERTY(WindowInfo* hoveredWindowInfo READ hoveredWindowInfo NOTIFY hoveredWindowInfoChanged FINAL)
    Q_PROPERTY(bool isWindowHoverTrackingEnabled READ isWindowHoverTrackingEnabled
                   NOTIFY isWindowHoverTrackingEnabledChanged FINAL)
    Q_PROPERTY(qlonglong recordDuration READ recordDuration NOTIFY recordDurationChanged FINAL)
    Q_PROPERTY(QString recordDurationString READ recordDurationString WRITE setRecordDurationString
                   NOTIFY recordDurationStringChanged FINAL)
    Q_PROPERTY(QString recordOutputDir READ recordOutputDir WRITE setRecordOutputDir
                   NOTIFY recordOutputDirChanged FINAL)
    Q_PROPERTY(bool recordZoomEventEnabled READ recordZoomEventEnabled WRITE setRecordZoomEventEnabled
                   NOTIFY recordZoomEventEnabledChanged FINAL)
    Q_PROPERTY(RecordQuality recordQuality READ recordQuality WRITE setRecordQuality
                   NOTIFY recordQualityChanged FINAL)
    Q_PROPERTY(bool hideTaskbarOnRecord READ hideTaskbarOnRecord WRITE setHideTaskbarOnRecord
                   NOTIFY hideTaskbarOnRecordChanged FINAL)
    Q_PROPERTY(bool hideDesktopIconsOnRecord READ hideDesktopIconsOnRecord WRITE setHideDesktopIconsOnRecord
                   NOTIFY hideDesktopIconsOnRecordChanged FINAL)

public:
    // RecordController starts only from Idle, pauses only from Recording and resumes only from
    // Paused. A stop or a delete leads back to Idle, so code that waits for the end of a recording
    // should watch for Idle and not for Stopped.
    enum RecordStatus {
        RecordStatus_Idle = 0,
        RecordStatus_Recording = 1,
        RecordStatus_Paused = 2,
        RecordStatus_Stopped = 3,
    };
    // Makes the enum known to Qt's meta-object system, which lets QML use the names and QMetaEnum
    // turn a value into its name. The macro has to come after the enum it names.
    Q_ENUM(RecordStatus)

    enum AudioSourceMode {
        AudioSourceMode_Device = 0,
        AudioSourceMode_App = 1,
    };
    Q_ENUM(AudioSourceMode)

    enum RecordQuality {
        // The numbers run from best to lowest without gaps. RecordController relies on such an
        // order: it accepts what lies between Best and Low and takes High for any other number, so
        // a value added after Low would be taken for an unknown one until that test is widened.
        RecordQuality_Best = 0,
        RecordQuality_High = 1,
        RecordQuality_Medium = 2,
        RecordQuality_Low = 3,
    };
    Q_ENUM(RecordQuality)

    enum ExportResolution {
        ExportResolution_Original = 0,
        ExportResolution_4K = 1,
        ExportResolution_2K = 2,
        ExportResolution_1080P = 3,
        ExportResolution_720P = 4,
        ExportResolution_480P = 5,
    };
    Q_ENUM(ExportResolution)

    explicit KorvantaEngine(QObject* parent = nullptr);
    ~KorvantaEngine() override;

    // Makes the engine the QML singleton KorvantaEngine 1.0 of the module "KorvantaEngine".
    static void registerQmlSingleton(KorvantaEngine* engine);
    // The folder a recording goes to for a text from QML: blanks trimmed and a "file://" URL
    // turned into its path.
    static QString normalizedRecordOutputDir(const QString& input);

    RecordStatus recordStatus() const;
    bool isInitialized() const { return m_isInitialized; }
    LayerListModel* layerListModel() const;
    QSize outputSize() const;
    // RecordController uses its output size only when the first screen layer does not name a
    // connected screen. Otherwise the sizes come from that screen and the layer's region.
    void setOutputSize(const QSize& size);
    bool systemAudioEnabled() const;
    void setSystemAudioEnabled(bool enabled);
    AudioSourceMode audioSourceMode() const;
    void setAudioSourceMode(AudioSourceMode mode);
    int recordFps() const;
    void setRecordFps(int fps);
    WindowListModel* windowListModel() const;
    ScreenListModel* screenListModel() const;
    CameraListModel* cameraListModel() const;
    AudioOutputDeviceListModel* audioOutputDeviceListModel() const;
    AudioAppSourceListModel* audioAppSourceListModel() const;
    MicrophoneListModel* microphoneListModel() const;
    BackgroundListModel* backgroundListModel() const;
    HistoryListModel* historyListModel() const { return m_historyListModel; }
    bool microphoneEnabled() const;
    void setMicrophoneEnabled(bool enabled);
    bool soundMissing() const;
    WindowInfo* hoveredWindowInfo() const;
    bool isWindowHoverTrackingEnabled() const;
    // In RecordController this is a count of milliseconds without the pauses. It moves in timer
    // ticks, stands still while paused and goes back to 0 once the recording has ended.
    qlonglong recordDuration() const;
    QString recordDurationString() const { return m_recordDurationString; }
    // The text is kept here as given, in m_recordDurationString, and recordDurationString()
    // returns it unchanged; the getter does no formatting of recordDuration().
    void setRecordDurationString(const QString& text);
    QString recordOutputDir() const;
    void setRecordOutputDir(const QString& dir);
    bool recordZoomEventEnabled() const;
    void setRecordZoomEventEnabled(bool enabled);
    RecordQuality recordQuality() const;
    void setRecordQuality(RecordQuality quality);
    bool hideTaskbarOnRecord() const;
    void setHideTaskbarOnRecord(bool hide);
    bool hideDesktopIconsOnRecord() const;
    void setHideDesktopIconsOnRecord(bool hide);

    // Neither a property nor invokable, so QML cannot reach the controller this way; it is for C++
    // callers.
    RecordController* recordController() const { return m_recordController; }

    Q_INVOKABLE void refreshAvailableWindows();
    Q_INVOKABLE void refreshAvailableScreens();
    // The camera and sound lists return at once and arrive later; each list says refilled().
    Q_INVOKABLE void refreshAvailableCameras();
    Q_INVOKABLE void refreshAvailableAudioOutputDevices();
    Q_INVOKABLE void refreshAvailableAudioApps();
    Q_INVOKABLE void refreshAvailableMicrophones();
    // The default of 100 ms means about ten looks a second; a shorter interval follows the pointer
    // more closely and costs more work.
    Q_INVOKABLE void startWindowHoverTracking(int intervalMs = 100);
    Q_INVOKABLE void stopWindowHoverTracking();

    // The callbacks default to an undefined QJSValue, which QmlCallback does not call, so QML may
    // leave out either or both.
    Q_INVOKABLE bool addScreenLayer(int screenIndex, QString layerName, QJSValue onSuccess = QJSValue(),
                                    QJSValue onFailure = QJSValue());
    // For a layer with a valid source region RecordController still derives the encode size from
    // the whole screen and only the canvas size from the region. The two sizes can therefore
    // differ in such a recording.
    Q_INVOKABLE bool addScreenRegionLayer(int screenIndex, int x, int y, int width, int height,
                                          QString layerName = QString(), QString windowName = QString(),
                                          QJSValue onSuccess = QJSValue(), QJSValue onFailure = QJSValue());
    Q_INVOKABLE bool addCameraLayer(QString cameraDeviceId, QString layerName, QJSValue onSuccess = QJSValue(),
                                    QJSValue onFailure = QJSValue());
    Q_INVOKABLE bool addImageLayer(int type, QString id, QString imagePath, QString color, QString layerName);
    Q_INVOKABLE bool removeAllScreenLayer(QJSValue onSuccess = QJSValue(), QJSValue onFailure = QJSValue());
    Q_INVOKABLE void removeAllCameraLayer();

    // Attaches the chosen sound ahead of the start (the countdown calls it), so that sound
    // playing at the start is there from the first frame; releasePreparedSound() detaches it
    // when no recording followed.
    Q_INVOKABLE bool prepareSound();
    // In RecordController this has an effect only while the status is Idle and the sound is still
    // marked as prepared. A start takes that mark over, so a late call during a recording does not
    // cut its sound.
    Q_INVOKABLE void releasePreparedSound();
    // In RecordController the matching callback has already run when the call returns, and the
    // returned bool says the same thing. A caller should act on one of the two, or it handles the
    // result twice.
    Q_INVOKABLE bool startRecord(QJSValue onSuccess = QJSValue(), QJSValue onFailure = QJSValue());
    Q_INVOKABLE void pauseRecord();
    Q_INVOKABLE void resumeRecord();
    // RecordController throws the current recording away, its folder and project file included,
    // and starts anew with the layers that are there. Without layers it does nothing and the
    // running recording goes on.
    Q_INVOKABLE void restartRecord();
    // RecordController passes the project file's path and the duration in milliseconds to the
    // success function, and one text to the failure function. A project file that could not be
    // saved counts as a failure, even though the recording has ended.
    Q_INVOKABLE void stopRecord(QJSValue onSuccess = QJSValue(), QJSValue onFailure = QJSValue());
    // Takes no callbacks. RecordController removes the recording's files and also clears all
    // layers, so the canvas has to be set up again before the next start.
    Q_INVOKABLE void deleteRecord();
    Q_INVOKABLE void bringWindowToFront(qlonglong windowHwnd);

    Q_INVOKABLE bool checkProjectResourcesExist(QString korvantaFilePath);

signals:
    void isInitializedChanged();
    void layerListModelChanged();
    void outputSizeChanged();
    void systemAudioEnabledChanged();
    void audioSourceModeChanged();
    void recordFpsChanged();
    void recordStatusChanged();
    void cameraFrameReady(FrameData* frameData);
    void windowListModelChanged();
    void screenListModelChanged();
    void cameraListModelChanged();
    void audioOutputDeviceListModelChanged();
    void audioAppSourceListModelChanged();
    void microphoneListModelChanged();
    void backgroundListModelChanged();
    void historyListModelChanged();
    void microphoneEnabledChanged();
    void hoveredWindowInfoChanged();
    void isWindowHoverTrackingEnabledChanged();
    void soundMissingChanged();
    void recordDurationChanged();
    void recordOutputDirChanged();
    void recordZoomEventEnabledChanged();
    void recordQualityChanged();
    void hideTaskbarOnRecordChanged();
    void hideDesktopIconsOnRecordChanged();
    // RecordController emits its signal of this name after the stop has finished, so the status is
    // already Idle. The megabytes were measured before the stop, and the path is empty when the
    // project file could not be saved.
    void recordStoppedDueToDiskSpace(qlonglong availableMB, QString metadataPath);
    void recordDurationStringChanged();
    // A file of the running recording cannot be written on; the rest goes on.
    void encoderError(QString outputPath, QString error);

private:
    // False, after the refusal's warning and failure callback, unless no recording exists.
    bool passesIdleGate(const char* refusalText, const QJSValue& onFailure) const;
    void wire();
    void relayDuration();
    static void logSystem();

    bool m_isInitialized = false;
    QString m_recordDurationString;
    // The managers start as null. RecordController gets along without some of its helpers but not
    // all: with no LayerManager or no ZoomEventTracker a start fails, with no AudioManager it
    // records without sound, with no SystemController it leaves the desktop alone, and with no
    // history model a finished recording is not listed.
    DeviceManager* m_deviceManager = nullptr;
    LayerManager* m_layerManager = nullptr;
    AudioManager* m_audioManager = nullptr;
    RecordController* m_recordController = nullptr;
    SystemController* m_systemController = nullptr;
    ZoomEventTracker* m_zoomEventTracker = nullptr;
    WindowHoverTracker* m_windowHoverTracker = nullptr;
    HistoryListModel* m_historyListModel = nullptr;
};
