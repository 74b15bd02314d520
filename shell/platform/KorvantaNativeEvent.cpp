/*
 * Gives the neutral answers of a desktop with nothing to ask for: every status is 0, which reads
 * as authorized, needAuthPermission() is false to match, and the requests and window hints do
 * nothing.
 */
#include "platform/KorvantaNativeEvent.h"

KorvantaNativeEvent::KorvantaNativeEvent(QObject* parent)
    : QObject(parent)
{
}

bool KorvantaNativeEvent::needAuthPermission()
{
    return false;
}

int KorvantaNativeEvent::getMicrophonePermissionStatus()
{
    return 0;
}

int KorvantaNativeEvent::getCameraPermissionStatus()
{
    return 0;
}

int KorvantaNativeEvent::getScreenPermissionStatus()
{
    return 0;
}

int KorvantaNativeEvent::getAccessibilityPermissionStatus()
{
    return 0;
}

void KorvantaNativeEvent::authMicrophone() {}
void KorvantaNativeEvent::authCamera() {}
void KorvantaNativeEvent::authScreen() {}
void KorvantaNativeEvent::authAccessibility() {}
// Emits no screenPermissionPrewarmed, so nothing may wait for that signal on this base.
void KorvantaNativeEvent::prewarmScreenCapture() {}

bool KorvantaNativeEvent::clicksFromInputDevices()
{
    return false;
}

bool KorvantaNativeEvent::screenAskedAtStart()
{
    return false;
}

QRect KorvantaNativeEvent::getDockGeometry()
{
    // A null rectangle: panels take no room.
    return QRect();
}

void KorvantaNativeEvent::setCollectionBehavior(QWindow*, bool) {}
void KorvantaNativeEvent::restartApp() {}

bool KorvantaNativeEvent::openFolderAndSelectFile(const QString&)
{
    return false;
}
