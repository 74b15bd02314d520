/*
 * Declares one object with two faces: C++ callers reach it through the plain interface, and the
 * meta-object system through its QObject base and invokable methods. Only initialize() changes its
 * state; the accessors read it back.
 */
#pragma once

#include "services/IInfoEvent.h"
#include "services/InfoEventData.h"

#include <QObject>

// A forward declaration is enough, since only a pointer to the type appears here.
class DebugOutputTask;

// The usage-event object. Sending is switched off: the send calls do nothing and no work is
// ever queued, so the wait at exit returns at once.
class InfoEvent : public QObject, public IInfoEvent
{
    Q_OBJECT
    Q_INTERFACES(IInfoEvent)
public:
    static InfoEvent* instance();
    ~InfoEvent() override;

    void initialize(const QString& oem, const QString& build, const QString& config) override;
    // The default arguments belong to this class; a call through IInfoEvent must pass all four.
    Q_INVOKABLE void sendInfo(const QString& window, const QString& activity,
                              const QVariantMap& attributeMap = QVariantMap(),
                              const QString& source = QString()) override;
    Q_INVOKABLE void sendInfoEx(const QString& window, const QString& activity,
                                const QVariantMap& attributeMap = QVariantMap(),
                                const QString& source = QString()) override;
    Q_INVOKABLE void profileIncrement(const QString& name, int value) override;
    void waitForExit(int msecs) override;
    bool isInitialized() const override;

    static DebugOutputTask* createDebugTask(const QString& tag, const InfoEventData& data);

    QString oem() const { return m_oem; }
    QString build() const { return m_build; }
    QString config() const { return m_config; }

private:
    // Private, so that instance() creates the only object.
    InfoEvent();

    QString m_oem;
    QString m_build;
    QString m_config;
    // Set by the first initialize() and not cleared again.
    bool m_initialized = false;
};
