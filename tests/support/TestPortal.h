#pragma once

#include <QPoint>
#include <QProcess>
#include <QSize>
#include <QString>
#include <QVariantMap>

// The test portal (testportal/) on a session bus of the test's own, in place of the desktop's
// ScreenCast portal. The bus starts no services, so nothing else answers for the portal; it
// becomes this process's session bus (for the rest of the process: the program's portal
// connection is made once) and ends with the process. A test sets the portal's stream, answers
// its chooser, ends its sessions and reads what the program asked for.
class TestPortal
{
public:
    struct Offer
    {
        quint32 sourceTypes = 3;
        quint32 cursorModes = 7;
        quint32 version = 4;
        QString pipewireRuntimeDir; // where OpenPipeWireRemote connects
    };
    // What Start tells of the stream.
    enum Give : quint32 {
        GivePosition = 1,
        GiveSize = 2,
        GiveMalformedPosition = 4,
    };

    TestPortal() = default;
    ~TestPortal();
    TestPortal(const TestPortal&) = delete;
    TestPortal& operator=(const TestPortal&) = delete;

    // False, with what failed, when the bus or the portal did not come up.
    bool start(const Offer& offer, QString* error);
    // The portal leaves the bus (the bus stays).
    void stop();

    void setStream(quint32 node, const QPoint& position, const QSize& size, quint32 give = GivePosition | GiveSize);
    // The chooser's next answer: 1 the user cancelled, 2 it failed otherwise.
    void answerNextChooser(uint code);
    // Ends every session, as a desktop does when the user stops sharing; how many.
    uint closeSessions();
    // chooser_calls, sessions_created, sessions_open, closed_by_client (u) and the last
    // select_options (a{sv}).
    QVariantMap state();
    uint stateValue(const char* name) { return state().value(QLatin1String(name)).toUInt(); }

private:
    QVariant control(const char* method, const QVariantList& arguments = {});
    QProcess m_portal;
};
