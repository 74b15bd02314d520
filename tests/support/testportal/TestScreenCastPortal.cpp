/*
 * Answers ScreenCast portal calls from state held in memory. handleMessage sorts each method call
 * by interface and path and hands it to the properties, control or ScreenCast handler, which sends
 * its own reply or error and returns true. A client must create a session, select sources, start
 * and then open the PipeWire remote; its entry in m_sessions records how far it got, and steps out
 * of order are refused. Control calls set the stream and chooser answer that the next Start uses,
 * and read back the counters.
 */
#include "TestScreenCastPortal.h"

#include <QDBusArgument>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QDir>

#include <pipewire/pipewire.h>

#include <unistd.h>

namespace {
// Requests and sessions get their paths below this one, so it has to match the path that main
// registers with its subpaths.
const QString kDesktopPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kControlPath = QStringLiteral("/org/korvanta/TestPortal");
const QString kScreenCast = QStringLiteral("org.freedesktop.portal.ScreenCast");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");
const QString kSession = QStringLiteral("org.freedesktop.portal.Session");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kControl = QStringLiteral("org.korvanta.TestPortal");

// Travels as the D-Bus structure (ii), the type of a stream's position and size.
struct IntPair
{
    int first = 0;
    int second = 0;
};

// Travels as (ua{sv}): the PipeWire node and its properties. Start sends a list of these.
struct StreamEntry
{
    uint node = 0;
    QVariantMap properties;
};
}

// The macro has to stand at global scope, so the unnamed namespace closes before it and reopens
// for the operators.
Q_DECLARE_METATYPE(IntPair)
Q_DECLARE_METATYPE(StreamEntry)

namespace {
QDBusArgument& operator<<(QDBusArgument& argument, const IntPair& pair)
{
    argument.beginStructure();
    argument << pair.first << pair.second;
    argument.endStructure();
    return argument;
}

// Reads the fields in the order the writing operator puts them. qDBusRegisterMetaType needs both
// operators for a type.
const QDBusArgument& operator>>(const QDBusArgument& argument, IntPair& pair)
{
    argument.beginStructure();
    argument >> pair.first >> pair.second;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const StreamEntry& entry)
{
    argument.beginStructure();
    argument << entry.node << entry.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, StreamEntry& entry)
{
    argument.beginStructure();
    argument >> entry.node >> entry.properties;
    argument.endStructure();
    return argument;
}
}

TestScreenCastPortal::TestScreenCastPortal(const Offer& offer)
    : m_offer(offer)
{
    // QtDBus can't marshal a custom type inside a QVariant until it is registered, and the list
    // needs a registration of its own besides its element's.
    qDBusRegisterMetaType<IntPair>();
    qDBusRegisterMetaType<StreamEntry>();
    qDBusRegisterMetaType<QList<StreamEntry>>();
}

QString TestScreenCastPortal::introspect(const QString& path) const
{
    Q_UNUSED(path);
    return QString();
}

// Builds the path a client can work out beforehand from its own bus name and token, so it can
// subscribe to Response before it calls. Sender :1.42 with kind request and token t1 gives
// /org/freedesktop/portal/desktop/request/1_42/t1; the colon and dots go because object paths
// don't allow them.
QString TestScreenCastPortal::pathFor(const QString& kind, const QString& sender, const QString& token) const
{
    QString element = sender;
    element.remove(0, 1).replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("%1/%2/%3/%4").arg(kDesktopPath, kind, element, token);
}

// Returns a connected socket that the caller must close, or -1 if any step failed. Whatever was
// created is torn down in reverse order either way.
int TestScreenCastPortal::openRemote() const
{
    // As the desktop's portal hands one over: a connection of its own to the server, whose
    // socket it gives away.
    pw_loop* loop = pw_loop_new(nullptr);
    pw_context* context = loop ? pw_context_new(loop, nullptr, 0) : nullptr;
    pw_core* core = context ? pw_context_connect(context, nullptr, 0) : nullptr;
    // Stealing takes the socket out of the core, so disconnecting the core below doesn't close it.
    const int fd = core ? pw_core_steal_fd(core) : -1;
    if (core)
        pw_core_disconnect(core);
    if (context)
        pw_context_destroy(context);
    if (loop)
        pw_loop_destroy(loop);
    return fd;
}

bool TestScreenCastPortal::handleMessage(const QDBusMessage& message, const QDBusConnection& connection)
{
    if (message.type() != QDBusMessage::MethodCallMessage)
        return false;
    // Tested before the path, so a Properties call is answered here whichever of the registered
    // objects it names.
    if (message.interface() == kProperties)
        return handleProperties(message, connection);
    if (message.path() == kControlPath)
        return handleControl(message, connection);
    if (message.interface() == kScreenCast && message.path() == kDesktopPath)
        return handleScreenCast(message, connection);
    if (message.interface() == kSession && message.member() == QLatin1String("Close")) {
        // Only the owner's Close removes the session and is counted; for an unknown path or
        // another sender's session the reply is the same but nothing changes.
        if (ownedSession(message, message.path())) {
            m_sessions.remove(message.path());
            ++m_closedByClient;
        }
        connection.send(message.createReply());
        return true;
    }
    // respond sends Response straight after the reply, so no request is ever pending and there is
    // nothing to cancel.
    if (message.interface() == kRequest && message.member() == QLatin1String("Close")) {
        connection.send(message.createReply());
        return true;
    }
    return false;
}

bool TestScreenCastPortal::handleProperties(const QDBusMessage& message, const QDBusConnection& connection)
{
    const QVariantMap values{{QStringLiteral("AvailableSourceTypes"), m_offer.sourceTypes},
                             {QStringLiteral("AvailableCursorModes"), m_offer.cursorModes},
                             {QStringLiteral("version"), m_offer.version}};
    const QList<QVariant> arguments = message.arguments();
    // Get and GetAll both carry the interface name as their first argument.
    if (arguments.isEmpty() || arguments.first().toString() != kScreenCast) {
        connection.send(message.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("no such interface")));
        return true;
    }
    if (message.member() == QLatin1String("GetAll")) {
        connection.send(message.createReply(values));
        return true;
    }
    if (message.member() == QLatin1String("Get") && arguments.size() == 2 && values.contains(arguments.at(1).toString())) {
        // Get returns the D-Bus type v, hence the QDBusVariant; a bare value would go out as a
        // plain u.
        connection.send(message.createReply(QVariant::fromValue(QDBusVariant(values.value(arguments.at(1).toString())))));
        return true;
    }
    connection.send(message.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("no such property")));
    return true;
}

// Gives null both for an unknown path and for a session of another sender. The pointer leads into
// m_sessions, so it must not be used once an entry is added or removed.
TestScreenCastPortal::Session* TestScreenCastPortal::ownedSession(const QDBusMessage& message, const QString& path)
{
    const auto found = m_sessions.find(path);
    if (found == m_sessions.end() || found->owner != message.service())
        return nullptr;
    return &*found;
}

void TestScreenCastPortal::respond(const QDBusMessage& message, const QDBusConnection& connection,
                                   const QVariantMap& options, uint code, const QVariantMap& results)
{
    // The default is built even when the client sends a token, so m_nextToken moves on with each
    // call. Sessions, requests and restore tokens share the counter: a first CreateSession without
    // tokens gets session s1 and request t2.
    const QString token = options.value(QStringLiteral("handle_token"), QStringLiteral("t%1").arg(m_nextToken++)).toString();
    const QString request = pathFor(QStringLiteral("request"), message.service(), token);
    // The reply goes out before the signal, so the caller knows the request's path by the time
    // Response arrives.
    connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
    QDBusMessage response = QDBusMessage::createSignal(request, kRequest, QStringLiteral("Response"));
    response.setArguments({code, results});
    connection.send(response);
}

QVariantMap TestScreenCastPortal::startResults(const Session& session)
{
    QVariantMap properties;
    properties.insert(QStringLiteral("source_type"), session.types);
    // Bit 4 wins over bit 1: flags 7 send the position as a string such as "10,20" and the size
    // still as a pair, while flags 0 send neither.
    if (m_giveFlags & 4)
        properties.insert(QStringLiteral("position"), QStringLiteral("%1,%2").arg(m_position.x()).arg(m_position.y()));
    else if (m_giveFlags & 1)
        properties.insert(QStringLiteral("position"), QVariant::fromValue(IntPair{m_position.x(), m_position.y()}));
    if (m_giveFlags & 2)
        properties.insert(QStringLiteral("size"), QVariant::fromValue(IntPair{m_size.width(), m_size.height()}));
    QVariantMap results;
    results.insert(QStringLiteral("streams"), QVariant::fromValue(QList<StreamEntry>{{m_node, properties}}));
    // Each start of a persisting session issues a fresh token, since SelectSources uses up the one
    // it is given.
    if (session.persist) {
        const QString token = QStringLiteral("restore-%1").arg(m_nextToken++);
        m_validTokens.insert(token);
        results.insert(QStringLiteral("restore_token"), token);
    }
    return results;
}

bool TestScreenCastPortal::handleScreenCast(const QDBusMessage& message, const QDBusConnection& connection)
{
    const QList<QVariant> arguments = message.arguments();
    const QString member = message.member();
    // CreateSession has its options in first place instead of a session handle; it returns before
    // this path is needed.
    const QString sessionPath = arguments.isEmpty() ? QString() : arguments.first().value<QDBusObjectPath>().path();
    if (member == QLatin1String("CreateSession") && arguments.size() == 1) {
        // A map inside a message arrives as a still marshalled QDBusArgument, which qdbus_cast
        // unpacks.
        const QVariantMap options = qdbus_cast<QVariantMap>(arguments.at(0));
        const QString path = pathFor(QStringLiteral("session"), message.service(),
                                     options.value(QStringLiteral("session_handle_token"),
                                                   QStringLiteral("s%1").arg(m_nextToken++))
                                         .toString());
        Session session;
        session.owner = message.service();
        // A sender that repeats its session token gets the same path, and the new entry replaces
        // the old one.
        m_sessions.insert(path, session);
        ++m_sessionsCreated;
        respond(message, connection, options, 0, {{QStringLiteral("session_handle"), path}});
        return true;
    }
    Session* session = ownedSession(message, sessionPath);
    if (!session) {
        connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                                                 QStringLiteral("no such session")));
        return true;
    }
    if (member == QLatin1String("SelectSources") && arguments.size() == 2) {
        const QVariantMap options = qdbus_cast<QVariantMap>(arguments.at(1));
        // Kept before the checks, so State also shows the options of a refused selection.
        m_lastSelectOptions = options;
        const quint32 cursor = options.value(QStringLiteral("cursor_mode"), 1u).toUInt();
        const quint32 types = options.value(QStringLiteral("types"), 1u).toUInt();
        // As the real portal: what it does not offer ends the session.
        if (session->selected || !(m_offer.cursorModes & cursor) || !(m_offer.sourceTypes & types)) {
            // Masks need only overlap: offered types 1 and requested 3 pass, offered cursor modes
            // 3 and requested 4 don't. A second selection is refused too. After the removal below,
            // session dangles.
            respond(message, connection, options, 2, {});
            m_sessions.remove(sessionPath);
            return true;
        }
        session->selected = true;
        session->types = types;
        session->persist = options.value(QStringLiteral("persist_mode"), 0u).toUInt() != 0;
        // Removing the token both checks it and spends it, even if no Start follows.
        session->restored = m_validTokens.remove(options.value(QStringLiteral("restore_token")).toString());
        respond(message, connection, options, 0, {});
        return true;
    }
    if (member == QLatin1String("Start") && arguments.size() == 3) {
        const QVariantMap options = qdbus_cast<QVariantMap>(arguments.at(2));
        // Unlike a refused selection, this leaves the session open, and no chooser call is
        // counted.
        if (!session->selected || session->started) {
            respond(message, connection, options, 2, {});
            return true;
        }
        uint code = 0;
        // A restored session skips the chooser, so an answer set by AnswerNextChooser stays
        // waiting for the next Start that does ask. Each answer serves once and then falls back to
        // 0, which is success.
        if (!session->restored) {
            ++m_chooserCalls;
            code = m_nextChooserAnswer;
            m_nextChooserAnswer = 0;
        }
        // With any other answer the session stays selected but not started, so the client may call
        // Start again. startResults runs only on success, so a refusal issues no restore token.
        session->started = code == 0;
        respond(message, connection, options, code, code == 0 ? startResults(*session) : QVariantMap());
        return true;
    }
    if (member == QLatin1String("OpenPipeWireRemote") && arguments.size() == 2) {
        const int fd = session->started ? openRemote() : -1;
        if (fd < 0) {
            connection.send(message.createErrorReply(QDBusError::Failed, QStringLiteral("no PipeWire remote")));
            return true;
        }
        const QDBusUnixFileDescriptor remote(fd); // takes its own copy
        ::close(fd);
        connection.send(message.createReply(QVariant::fromValue(remote)));
        return true;
    }
    connection.send(message.createErrorReply(QDBusError::UnknownMethod, member));
    return true;
}

bool TestScreenCastPortal::handleControl(const QDBusMessage& message, const QDBusConnection& connection)
{
    const QList<QVariant> arguments = message.arguments();
    const QString member = message.member();
    if (member == QLatin1String("SetStream") && arguments.size() == 6) {
        // Takes node, x, y, width, height and flags. They are read when a Start succeeds, so
        // results already sent don't change.
        m_node = arguments.at(0).toUInt();
        m_position = QPoint(arguments.at(1).toInt(), arguments.at(2).toInt());
        m_size = QSize(arguments.at(3).toInt(), arguments.at(4).toInt());
        m_giveFlags = arguments.at(5).toUInt();
        connection.send(message.createReply());
        return true;
    }
    if (member == QLatin1String("AnswerNextChooser") && arguments.size() == 1) {
        m_nextChooserAnswer = arguments.at(0).toUInt();
        connection.send(message.createReply());
        return true;
    }
    if (member == QLatin1String("CloseSessions")) {
        // Counted before the clear, for the reply. The Closed signals go out first, and
        // m_closedByClient stays as it is because the clients closed nothing.
        const uint closed = uint(m_sessions.size());
        for (auto it = m_sessions.cbegin(); it != m_sessions.cend(); ++it) {
            QDBusMessage signal = QDBusMessage::createSignal(it.key(), kSession, QStringLiteral("Closed"));
            signal.setArguments({QVariantMap()});
            connection.send(signal);
        }
        m_sessions.clear();
        connection.send(message.createReply(closed));
        return true;
    }
    if (member == QLatin1String("State")) {
        QVariantMap state;
        state.insert(QStringLiteral("chooser_calls"), m_chooserCalls);
        state.insert(QStringLiteral("sessions_created"), m_sessionsCreated);
        // The number open now, which also falls when a selection is refused; the three counters
        // only grow.
        state.insert(QStringLiteral("sessions_open"), uint(m_sessions.size()));
        state.insert(QStringLiteral("closed_by_client"), m_closedByClient);
        state.insert(QStringLiteral("select_options"), m_lastSelectOptions);
        connection.send(message.createReply(state));
        return true;
    }
    connection.send(message.createErrorReply(QDBusError::UnknownMethod, member));
    return true;
}
