#pragma once

#include <QObject>
#include <QRect>
#include <QString>

class QWindow;

// What QML asks of the desktop beyond Qt: privacy permissions, the room panels take, window
// hints for floating windows, a restart and revealing a file. Permission status codes:
// 0 authorized, 1 denied, 2 not determined. This base does nothing; create() returns the
// platform's own.
class KorvantaNativeEvent : public QObject
{
    Q_OBJECT
public:
    explicit KorvantaNativeEvent(QObject* parent = nullptr);

    // The bridge of this platform, defined in the one loader that names the implementations.
    static KorvantaNativeEvent* create(QObject* parent);

    Q_INVOKABLE virtual bool needAuthPermission();
    Q_INVOKABLE virtual int getMicrophonePermissionStatus();
    Q_INVOKABLE virtual int getCameraPermissionStatus();
    Q_INVOKABLE virtual int getScreenPermissionStatus();
    Q_INVOKABLE virtual int getAccessibilityPermissionStatus();
    Q_INVOKABLE virtual void authMicrophone();
    Q_INVOKABLE virtual void authCamera();
    Q_INVOKABLE virtual void authScreen();
    Q_INVOKABLE virtual void authAccessibility();
    // True where the accessibility permission is only about reading clicks (for zoom steps),
    // which a recording can do without.
    Q_INVOKABLE virtual bool clicksFromInputDevices();
    // True where the desktop itself asks which screen to share when a recording starts (a
    // screen-cast portal): "not determined" then holds up no recording.
    Q_INVOKABLE virtual bool screenAskedAtStart();
    Q_INVOKABLE virtual void prewarmScreenCapture();
    Q_INVOKABLE virtual QRect getDockGeometry();
    Q_INVOKABLE virtual void setCollectionBehavior(QWindow* window, bool isStationary = false);
    Q_INVOKABLE virtual void restartApp();
    Q_INVOKABLE virtual bool openFolderAndSelectFile(const QString& filePath);

signals:
    void permissionStatusChanged();
    void screenPermissionPrewarmed(bool granted);
};
