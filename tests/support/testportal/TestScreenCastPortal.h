#pragma once

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QHash>
#include <QPoint>
#include <QSet>
#include <QSize>
#include <QString>
#include <QVariantMap>

// The desktop's ScreenCast portal as a test wants it: the portal's objects at
// /org/freedesktop/portal/desktop (ScreenCast, its properties, Request and Session objects,
// restore tokens good for one start) over a stream the test names, and a control object at
// /org/korvanta/TestPortal through which the test sets the stream, answers the chooser, ends
// sessions and reads what the program asked for.
class TestScreenCastPortal : public QDBusVirtualObject
{
public:
    struct Offer
    {
        quint32 sourceTypes = 3;
        quint32 cursorModes = 7;
        quint32 version = 4;
    };

    explicit TestScreenCastPortal(const Offer& offer);

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    struct Session
    {
        QString owner;
        bool selected = false;
        bool started = false;
        quint32 types = 1;
        bool persist = false;
        bool restored = false; // a valid restore token came with the selection
    };

    bool handleScreenCast(const QDBusMessage& message, const QDBusConnection& connection);
    bool handleControl(const QDBusMessage& message, const QDBusConnection& connection);
    bool handleProperties(const QDBusMessage& message, const QDBusConnection& connection);
    // Replies with the request's path, then sends its Response.
    void respond(const QDBusMessage& message, const QDBusConnection& connection, const QVariantMap& options, uint code,
                 const QVariantMap& results);
    Session* ownedSession(const QDBusMessage& message, const QString& path);
    QVariantMap startResults(const Session& session);
    QString pathFor(const QString& kind, const QString& sender, const QString& token) const;
    int openRemote() const;

    const Offer m_offer;
    QHash<QString, Session> m_sessions;
    QSet<QString> m_validTokens;
    int m_nextToken = 1;

    // Set by the test.
    quint32 m_node = 0;
    QPoint m_position;
    QSize m_size{1920, 1080};
    quint32 m_giveFlags = 3; // 1 position, 2 size, 4 position of a wrong type
    uint m_nextChooserAnswer = 0;

    // Read by the test.
    uint m_chooserCalls = 0;
    uint m_sessionsCreated = 0;
    uint m_closedByClient = 0;
    QVariantMap m_lastSelectOptions;
};
