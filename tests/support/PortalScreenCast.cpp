/*
 * Drives one screen cast session through blocking D-Bus calls. createSession, selectSources and
 * start go through request(), which sends the call and waits until onResponse has stored the
 * portal's answer in m_response and m_results. The session path that createSession stores is an
 * argument of the later steps, so it has to run first. start fills the streams and the restore
 * token, while openPipeWireRemote and property take their answer straight from the method reply.
 * m_error keeps the text of the last recorded failure; a later success does not reset it.
 */
#include "PortalScreenCast.h"

#include "TestEnvironment.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>

#include <atomic>
#include <fcntl.h>

namespace {
const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString screenCast = QStringLiteral("org.freedesktop.portal.ScreenCast");
const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");

// QtDBus keeps connections by name, and connecting under a name already in use hands back the
// existing one. The serial gives each client its own connection, the first ending in 1, so closing
// one leaves the others open.
QString connectionName()
{
    static std::atomic<int> serial{0};
    return QStringLiteral("korvanta-portal-screencast-%1").arg(++serial);
}

// A "(ii)" inside a variant map.
std::optional<QPoint> pair(const QVariant& value)
{
    // A structure nested in a variant arrives still packed as a QDBusArgument. A key missing from
    // the map gives an invalid variant and ends here too, so an absent value stays distinct from
    // (0, 0).
    if (!value.canConvert<QDBusArgument>())
        return std::nullopt;
    // The const selects the overloads of beginStructure and beginArray that read; the non-const
    // ones start writing.
    const QDBusArgument argument = value.value<QDBusArgument>();
    int x = 0, y = 0;
    argument.beginStructure();
    argument >> x >> y;
    argument.endStructure();
    return QPoint(x, y);
}

// Unpacks an array of structures, each a node number followed by a property map. The reads must
// follow that order, and each begin needs its end before the next element can be read.
QList<PortalScreenCast::Stream> streamsOf(const QVariant& value)
{
    QList<PortalScreenCast::Stream> streams;
    if (!value.canConvert<QDBusArgument>())
        return streams;
    const QDBusArgument argument = value.value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        PortalScreenCast::Stream stream;
        QVariantMap properties;
        argument.beginStructure();
        argument >> stream.node >> properties;
        argument.endStructure();
        // Absent properties keep their defaults: no position, an invalid QSize, and a source type
        // of 0.
        stream.position = pair(properties.value(QStringLiteral("position")));
        if (const std::optional<QPoint> size = pair(properties.value(QStringLiteral("size"))))
            stream.size = QSize(size->x(), size->y());
        stream.sourceType = properties.value(QStringLiteral("source_type")).toUInt();
        streams.append(stream);
    }
    argument.endArray();
    return streams;
}
}

// Members are initialised in the order the header declares them, so m_connectionName must stay
// declared before m_bus, which uses it. A failed connection does not throw; it shows in m_error,
// and request() then returns nothing.
PortalScreenCast::PortalScreenCast(const QString& busAddress, QObject* parent)
    : QObject(parent),
      m_connectionName(connectionName()),
      m_bus(QDBusConnection::connectToBus(busAddress, m_connectionName))
{
    if (!m_bus.isConnected())
        m_error = QStringLiteral("no session bus at ") + busAddress + QStringLiteral(": ") + m_bus.lastError().message();
}

PortalScreenCast::~PortalScreenCast()
{
    // The Close call travels over this connection, so it goes out before the connection's name is
    // dropped.
    close();
    QDBusConnection::disconnectFromBus(m_connectionName);
}

// Returns 0 on any failure, which a caller cannot tell from a property whose value is 0; m_error
// is not touched.
quint32 PortalScreenCast::property(const char* name) const
{
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath,
                                                       QStringLiteral("org.freedesktop.DBus.Properties"),
                                                       QStringLiteral("Get"));
    call << screenCast << QString::fromLatin1(name);
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, 10000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return 0;
    return reply.arguments().first().value<QDBusVariant>().variant().toUInt();
}

// The answer comes in two parts: the method's reply carries the request's path, and the Response
// signal on that path carries the outcome. timeoutMs bounds each part on its own, so one request
// may take about twice that long.
std::optional<QVariantMap> PortalScreenCast::request(const QString& method, QList<QVariant> arguments,
                                                     QVariantMap options, int timeoutMs)
{
    if (!m_bus.isConnected())
        return std::nullopt;
    // The portal names the request after the caller and the token; listening on that path
    // before the call leaves no moment in which the answer could be missed.
    const QString token = QStringLiteral("korvanta%1").arg(++m_requests);
    // A unique name such as :1.42 loses its colon and has its dots replaced, giving 1_42. With the
    // third token the path ends in request/1_42/korvanta3.
    QString sender = m_bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    m_awaitedPath = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
    // Cleared before listening, so the answer to an earlier request cannot end this wait.
    m_response.reset();
    m_results.clear();
    m_bus.connect(QString(), m_awaitedPath, requestInterface, QStringLiteral("Response"), this,
                  SLOT(onResponse(uint, QVariantMap)));
    options.insert(QStringLiteral("handle_token"), token);
    arguments.append(options);
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, screenCast, method);
    call.setArguments(arguments);
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, timeoutMs);
    bool answered = false;
    if (reply.type() != QDBusMessage::ReplyMessage) {
        m_error = method + QStringLiteral(" failed: ") + reply.errorMessage();
    } else {
        const QString handle = reply.arguments().value(0).value<QDBusObjectPath>().path();
        if (handle != m_awaitedPath) { // a portal older than the path rule
            m_bus.disconnect(QString(), m_awaitedPath, requestInterface, QStringLiteral("Response"), this,
                             SLOT(onResponse(uint, QVariantMap)));
            m_awaitedPath = handle;
            m_bus.connect(QString(), m_awaitedPath, requestInterface, QStringLiteral("Response"), this,
                          SLOT(onResponse(uint, QVariantMap)));
        }
        // QtDBus delivers the signal through this object's event loop, so m_response can fill only
        // while events are processed. A refusal ends the wait as well; its code is looked at
        // afterwards.
        answered = TestEnvironment::waitFor([this] { return m_response.has_value(); }, timeoutMs);
        if (!answered)
            m_error = method + QStringLiteral(": no response in time");
        else if (*m_response != 0)
            m_error = method + QStringLiteral(" refused, response %1").arg(*m_response);
    }
    // Runs on success and failure alike, for whichever path was awaited last, so subscriptions do
    // not pile up from one request to the next.
    m_bus.disconnect(QString(), m_awaitedPath, requestInterface, QStringLiteral("Response"), this,
                     SLOT(onResponse(uint, QVariantMap)));
    // The order of the test matters: without an answer m_response is empty and must not be
    // dereferenced.
    if (!answered || *m_response != 0)
        return std::nullopt;
    return m_results;
}

void PortalScreenCast::onResponse(uint response, const QVariantMap& results)
{
    m_response = response;
    m_results = results;
}

bool PortalScreenCast::createSession(int timeoutMs)
{
    // The token is built before request() raises m_requests, hence the + 1: in the first call both
    // the session token and the request token are korvanta1.
    const std::optional<QVariantMap> results =
        request(QStringLiteral("CreateSession"), {},
                {{QStringLiteral("session_handle_token"), QStringLiteral("korvanta%1").arg(m_requests + 1)}},
                timeoutMs);
    if (!results)
        return false;
    // Older portals answered with an object path, newer ones with a string.
    const QVariant handle = results->value(QStringLiteral("session_handle"));
    m_session = handle.canConvert<QDBusObjectPath>() ? handle.value<QDBusObjectPath>().path() : handle.toString();
    if (m_session.isEmpty())
        m_error = QStringLiteral("CreateSession gave no session handle");
    return !m_session.isEmpty();
}

// Optional settings are left out of the map rather than sent empty or as 0, so the portal sees
// only what the caller chose. The session goes as an object path, since D-Bus tells that type from
// a string.
bool PortalScreenCast::selectSources(quint32 types, quint32 persistMode, const QString& restoreToken,
                                     quint32 cursorMode, int timeoutMs)
{
    QVariantMap options{{QStringLiteral("types"), types},
                        {QStringLiteral("multiple"), false},
                        {QStringLiteral("persist_mode"), persistMode}};
    if (!restoreToken.isEmpty())
        options.insert(QStringLiteral("restore_token"), restoreToken);
    if (cursorMode != 0)
        options.insert(QStringLiteral("cursor_mode"), cursorMode);
    return request(QStringLiteral("SelectSources"), {QVariant::fromValue(QDBusObjectPath(m_session))}, options,
                   timeoutMs)
        .has_value();
}

bool PortalScreenCast::start(int timeoutMs)
{
    const std::optional<QVariantMap> results =
        request(QStringLiteral("Start"), {QVariant::fromValue(QDBusObjectPath(m_session)), QString()}, {}, timeoutMs);
    if (!results)
        return false;
    // Both values are stored before the check, so a Start without streams still replaces those of
    // an earlier one.
    m_streams = streamsOf(results->value(QStringLiteral("streams")));
    m_restoreToken = results->value(QStringLiteral("restore_token")).toString();
    if (m_streams.isEmpty())
        m_error = QStringLiteral("Start gave no stream");
    return !m_streams.isEmpty();
}

// The duplicate outlives the reply and is closed on exec, so programs started later do not inherit
// it. A failed duplication also gives -1.
int PortalScreenCast::openPipeWireRemote()
{
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, screenCast,
                                                       QStringLiteral("OpenPipeWireRemote"));
    call << QVariant::fromValue(QDBusObjectPath(m_session)) << QVariantMap();
    const QDBusReply<QDBusUnixFileDescriptor> reply = m_bus.call(call, QDBus::Block, 10000);
    if (!reply.isValid() || !reply.value().isValid()) {
        m_error = QStringLiteral("OpenPipeWireRemote failed: ") + reply.error().message();
        return -1;
    }
    // The descriptor in the reply closes with it.
    return fcntl(reply.value().fileDescriptor(), F_DUPFD_CLOEXEC, 0);
}

void PortalScreenCast::close()
{
    if (m_session.isEmpty() || !m_bus.isConnected())
        return;
    m_bus.call(QDBusMessage::createMethodCall(portalService, m_session, QStringLiteral("org.freedesktop.portal.Session"),
                                              QStringLiteral("Close")),
               QDBus::Block, 5000);
    // Forgetting the path makes a second close, such as the destructor's after an explicit one, do
    // nothing. The streams and the restore token stay readable.
    m_session.clear();
}
