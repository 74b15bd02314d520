#pragma once

#include "recording/CaptureDesktopFacts.h"
#include "recording/ScreenSharing.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

// Stands in for what the desktop says of recording the screen, in the recorder's QML tests:
// the test sets the answers, which the engine's ScreenSharing is given, and reads back what
// was forgotten ("display:<screen>", "window").
class ScriptedScreenSharing : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList forgotten MEMBER forgotten)

public:
    explicit ScriptedScreenSharing(ScreenSharing* sharing, QObject* parent = nullptr)
        : QObject(parent)
        , m_sharing(sharing)
    {
    }

    // picking: a ScreenSharing.WindowPicking value.
    Q_INVOKABLE void set(int picking, const QString& note, bool ownWindowsRecorded, bool choosesOnDesktop)
    {
        m_picking = ScreenCapture::WindowPicking(picking);
        m_note = note;
        m_ownWindowsRecorded = ownWindowsRecorded;
        m_chooses = choosesOnDesktop;
        CaptureDesktopFacts facts;
        facts.windowPicking = [this] { return m_picking; };
        facts.windowPickingNote = [this] { return m_note; };
        facts.leavesOwnWindowsOut = [this] { return !m_ownWindowsRecorded; };
        facts.choosesOnDesktop = [this] { return m_chooses; };
        facts.forgetDisplayChoice = [this](const QString& name) { forgotten << QStringLiteral("display:") + name; };
        facts.forgetWindowChoice = [this] { forgotten << QStringLiteral("window"); };
        if (m_sharing)
            m_sharing->setFacts(std::move(facts));
    }
    // The desktop answers differently from now on; the engine finds out when it asks again.
    Q_INVOKABLE void answerLater(int picking, const QString& note)
    {
        m_picking = ScreenCapture::WindowPicking(picking);
        m_note = note;
    }
    // The platform's own answers again.
    Q_INVOKABLE void reset()
    {
        forgotten.clear();
        if (m_sharing)
            m_sharing->setFacts(CaptureDesktopFacts::platform());
    }

    QStringList forgotten;

private:
    QPointer<ScreenSharing> m_sharing;
    ScreenCapture::WindowPicking m_picking = ScreenCapture::WindowPicking::Listed;
    QString m_note;
    bool m_ownWindowsRecorded = false;
    bool m_chooses = false;
};
