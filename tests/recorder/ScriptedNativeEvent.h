/*
 * Test code writes the status fields and flags as QML properties, and the recorder's documents
 * read them back through the invokable getters. Each request method only appends a word to one
 * shared list, so a test can check order as well as number. No request changes a status or emits
 * anything: a test that plays the system's answer sets the new status first and then calls
 * announce(). Only setCollectionBehavior() can reach a real bridge.
 */
#pragma once

#include "platform/KorvantaNativeEvent.h"

#include <QObject>
#include <QRect>
#include <QWindow>

// Stands in for the native bridge in the recorder's QML tests: the permission statuses are
// set by the test, and the requests are counted.
class ScriptedNativeEvent : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int microphoneStatus MEMBER microphoneStatus)
    Q_PROPERTY(int cameraStatus MEMBER cameraStatus)
    Q_PROPERTY(int screenStatus MEMBER screenStatus)
    Q_PROPERTY(int accessibilityStatus MEMBER accessibilityStatus)
    Q_PROPERTY(bool inputDeviceClicks MEMBER inputDeviceClicks)
    Q_PROPERTY(bool screenAsked MEMBER screenAsked)
    Q_PROPERTY(QStringList requests MEMBER requests)
    // The windows' hints as the program's own bridge sets them (where the desktop places windows
    // by them); off: no hints.
    Q_PROPERTY(bool platformWindowHints MEMBER platformWindowHints)

public:
    using QObject::QObject;

    Q_INVOKABLE int getMicrophonePermissionStatus() const { return microphoneStatus; }
    Q_INVOKABLE int getCameraPermissionStatus() const { return cameraStatus; }
    Q_INVOKABLE int getScreenPermissionStatus() const { return screenStatus; }
    Q_INVOKABLE int getAccessibilityPermissionStatus() const { return accessibilityStatus; }
    Q_INVOKABLE bool needAuthPermission() const
    {
        // A status of 0 needs nothing. Screen status 2 is excused once screenAsked is set, so 2
        // with screenAsked gives false while 1 with screenAsked still gives true. Accessibility
        // stops counting when clicks come from the input devices.
        return microphoneStatus || cameraStatus || (screenStatus && !(screenStatus == 2 && screenAsked))
            || (accessibilityStatus && !inputDeviceClicks);
    }
    Q_INVOKABLE bool clicksFromInputDevices() const { return inputDeviceClicks; }
    Q_INVOKABLE bool screenAskedAtStart() const { return screenAsked; }
    Q_INVOKABLE QRect getDockGeometry() const { return {}; }
    Q_INVOKABLE void authMicrophone() { requests << QStringLiteral("microphone"); }
    Q_INVOKABLE void authCamera() { requests << QStringLiteral("camera"); }
    Q_INVOKABLE void authScreen() { requests << QStringLiteral("screen"); }
    Q_INVOKABLE void authAccessibility() { requests << QStringLiteral("accessibility"); }
    Q_INVOKABLE void prewarmScreenCapture() { requests << QStringLiteral("prewarm"); }
    Q_INVOKABLE void restartApp() { requests << QStringLiteral("restart"); }
    Q_INVOKABLE void setCollectionBehavior(QWindow* window, bool isStationary = false)
    {
        if (!platformWindowHints)
            return;
        // Made on the first call with hints on and reused afterwards. Clearing platformWindowHints
        // later stops further calls but takes back no hint already set.
        if (!m_platform)
            m_platform = KorvantaNativeEvent::create(this);
        m_platform->setCollectionBehavior(window, isStationary);
    }
    // The system answered a request: the bridge announces it.
    Q_INVOKABLE void announce() { emit permissionStatusChanged(); }

    int microphoneStatus = 0;
    int cameraStatus = 0;
    int screenStatus = 0;
    int accessibilityStatus = 0;
    bool inputDeviceClicks = false;
    bool screenAsked = false;
    QStringList requests;
    bool platformWindowHints = false;

signals:
    void permissionStatusChanged();
    // prewarmScreenCapture() does not lead to this signal; a test that needs the outcome has to
    // raise it itself.
    void screenPermissionPrewarmed(bool granted);
    void dockReopenRequested(bool hasVisibleWindows);

private:
    KorvantaNativeEvent* m_platform = nullptr;
};
