#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

// Usage events: what the user does, as a window, an activity, attributes and a source.
// Reporting is switched off in this system; callers need not care.
class IInfoEvent
{
public:
    virtual ~IInfoEvent() = default;
    virtual void initialize(const QString& oem, const QString& build, const QString& config) = 0;
    virtual void sendInfo(const QString& window, const QString& activity,
                          const QVariantMap& attributeMap, const QString& source) = 0;
    virtual void sendInfoEx(const QString& window, const QString& activity,
                            const QVariantMap& attributeMap, const QString& source) = 0;
    virtual void profileIncrement(const QString& name, int value) = 0;
    virtual void waitForExit(int msecs) = 0;
    virtual bool isInitialized() const = 0;
};

#define IInfoEvent_iid "IInfoEvent"
Q_DECLARE_INTERFACE(IInfoEvent, IInfoEvent_iid)

// The process-wide usage-event object, created on first use.
IInfoEvent* getInfoEvent();
QObject* getInfoEventQObject();
