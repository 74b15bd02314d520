/*
 * Stores the build details it is given and turns event calls into empty calls or log lines. The
 * two free functions hand out the same static object, so callers must not delete it.
 */
#include "services/InfoEvent.h"

#include "services/DebugOutputTask.h"

#include <QtDebug>

InfoEvent::InfoEvent()
{
    qDebug() << "[InfoEvent] Created";
}

InfoEvent::~InfoEvent()
{
    qDebug() << "[InfoEvent] Destroyed";
}

InfoEvent* InfoEvent::instance()
{
    static InfoEvent event;
    return &event;
}

// The first call wins: a second one logs a warning and leaves the stored values as they are.
void InfoEvent::initialize(const QString& oem, const QString& build, const QString& config)
{
    if (m_initialized) {
        qWarning() << "[InfoEvent] Already initialized";
        return;
    }
    m_oem = oem;
    m_build = build;
    m_config = config;
    m_initialized = true;
    qDebug() << "[InfoEvent] Initialized" << "OEM:" << oem << "Build:" << build << "Config:" << config;
}

void InfoEvent::sendInfo(const QString&, const QString&, const QVariantMap&, const QString&)
{
}

void InfoEvent::sendInfoEx(const QString&, const QString&, const QVariantMap&, const QString&)
{
}

void InfoEvent::profileIncrement(const QString& name, int value)
{
    qDebug() << "[InfoEvent] profileIncrement (reporting disabled):" << name << "+" << value;
}

void InfoEvent::waitForExit(int)
{
    // Nothing is sent in the background: reporting is off.
}

bool InfoEvent::isInitialized() const
{
    return m_initialized;
}

// The caller gets the new task; this class keeps no pointer to it.
DebugOutputTask* InfoEvent::createDebugTask(const QString& tag, const InfoEventData& data)
{
    return new DebugOutputTask(tag, data);
}

IInfoEvent* getInfoEvent()
{
    return InfoEvent::instance();
}

// The same object seen through its other base class, so the two returned pointers may differ in
// address.
QObject* getInfoEventQObject()
{
    return InfoEvent::instance();
}
