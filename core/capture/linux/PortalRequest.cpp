/*
 * Makes one portal method call and waits for its Response signal, which arrives separately from
 * the method's reply. The calling thread sends the call through the bus thread, where a receiver
 * object listens for the signal, and both sides meet in a shared Outcome whose first answer
 * stands. Once the wait ends, the receiver is disconnected and deleted on the bus thread, and a
 * request that timed out is closed.
 */
#include "capture/linux/PortalRequest.h"

#include "capture/linux/PortalBus.h"
#include "capture/linux/PortalNames.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <condition_variable>
#include <mutex>
#include <optional>

// Held by shared_ptr from both the waiting caller and the receiver, so a signal arriving after
// send() has returned still finds a live mutex.
struct PortalRequest::Outcome
{
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<Answer> answer;
};

PortalRequest::PortalRequest(std::shared_ptr<Outcome> outcome, QObject* parent)
    : QObject(parent)
    , m_outcome(std::move(outcome))
{
}

QString PortalRequest::newToken()
{
    // The process id and the atomic counter keep tokens distinct within and between running
    // processes, for example korvanta_4321_1 and then korvanta_4321_2.
    static QAtomicInteger<quint32> counter;
    return QStringLiteral("korvanta_%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
}

QString PortalRequest::objectPath(const PortalBus& bus, const QString& kind, const QString& token)
{
    // For sender :1.42 this gives /org/freedesktop/portal/desktop/request/1_42/korvanta_4321_1, so
    // the path is known before the call is made.
    return QStringLiteral("%1/%2/%3/%4").arg(PortalNames::desktopPath(), kind, bus.senderPathElement(), token);
}

void PortalRequest::finish(const Answer& answer)
{
    {
        std::lock_guard lock(m_outcome->mutex);
        // Later answers are ignored, including those that come after send() has recorded its
        // time-out.
        if (m_outcome->answer)
            return;
        m_outcome->answer = answer;
    }
    m_outcome->changed.notify_all();
}

// The code is passed on uninterpreted: Responded means that the portal answered, not that the user
// agreed.
void PortalRequest::onResponse(uint code, const QVariantMap& results)
{
    Answer answer;
    answer.kind = Answer::Kind::Responded;
    answer.code = code;
    answer.results = results;
    finish(answer);
}

void PortalRequest::listen(QDBusConnection& connection, const QString& path)
{
    if (m_paths.contains(path))
        return;
    // Bound to the portal's name: a Response from any other peer is not delivered.
    connection.connect(PortalNames::service(), path, PortalNames::requestInterface(), QStringLiteral("Response"),
                       this, SLOT(onResponse(uint, QVariantMap)));
    // Remembered to skip a second subscription and to let send() disconnect each path.
    m_paths.append(path);
}

// Call this from a thread other than the bus thread: waiting there would block the event loop that
// has to deliver the Response.
PortalRequest::Answer PortalRequest::send(PortalBus& bus, QDBusMessage call, int optionsIndex,
                                          std::chrono::steady_clock::time_point deadline)
{
    using namespace std::chrono;
    auto outcome = std::make_shared<Outcome>();
    const QString token = newToken();
    const QString path = objectPath(bus, QStringLiteral("request"), token);
    QList<QVariant> arguments = call.arguments();
    if (optionsIndex < 0 || optionsIndex >= arguments.size()) {
        Answer refused;
        refused.kind = Answer::Kind::CallFailed;
        refused.error = QStringLiteral("no options argument");
        return refused;
    }
    QVariantMap options = arguments.at(optionsIndex).toMap();
    options.insert(QStringLiteral("handle_token"), token);
    arguments[optionsIndex] = options;
    call.setArguments(arguments);
    // The time left until the deadline, at least 1 ms even when it has passed, since a negative
    // time-out would select the D-Bus default. With 48 s left it is 48000.
    const int callTimeoutMs = int(std::max<qint64>(1, duration_cast<milliseconds>(deadline - steady_clock::now()).count()));

    PortalRequest* receiver = nullptr;
    const bool sent = bus.run([&](QDBusConnection& connection) {
        receiver = new PortalRequest(outcome, bus.context());
        // Listening comes before the call, as the Response may be emitted before the method's
        // reply is handled.
        receiver->listen(connection, path);
        auto* watcher = new QDBusPendingCallWatcher(connection.asyncCall(call, callTimeoutMs), receiver);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, receiver,
                         [receiver, connection, path](QDBusPendingCallWatcher* finished) mutable {
                             finished->deleteLater();
                             const QDBusPendingReply<QDBusObjectPath> reply = *finished;
                             if (reply.isError()) {
                                 Answer failed;
                                 failed.kind = Answer::Kind::CallFailed;
                                 failed.error = reply.error().name() + QStringLiteral(": ") + reply.error().message();
                                 receiver->finish(failed);
                                 return;
                             }
                             // Portals older than handle tokens name another path; listen there too.
                             const QString given = reply.value().path();
                             // A path outside the portal's request tree, or an empty one, adds no
                             // subscription.
                             if (given != path && given.startsWith(PortalNames::desktopPath() + QStringLiteral("/request/")))
                                 receiver->listen(connection, given);
                         });
    }, callTimeoutMs);

    Answer answer;
    {
        std::unique_lock lock(outcome->mutex);
        // If the work never ran there is nothing to wait for. The predicate also catches an answer
        // that came before the wait began.
        if (sent)
            outcome->changed.wait_until(lock, deadline, [&] { return outcome->answer.has_value(); });
        if (outcome->answer)
            answer = *outcome->answer;
        else
            outcome->answer = answer; // timed out: a late response is dropped
    }
    const bool timedOut = answer.kind == Answer::Kind::TimedOut;
    // Null when the bus thread did not begin the work in time, so nothing needs undoing.
    if (receiver) {
        bus.post([receiver, timedOut](QDBusConnection& connection) {
            for (const QString& listened : std::as_const(receiver->m_paths)) {
                connection.disconnect(PortalNames::service(), listened, PortalNames::requestInterface(),
                                      QStringLiteral("Response"), receiver, SLOT(onResponse(uint, QVariantMap)));
                // A dialog still open for a request no one waits for is taken down.
                if (timedOut)
                    connection.call(QDBusMessage::createMethodCall(PortalNames::service(), listened,
                                                                   PortalNames::requestInterface(), QStringLiteral("Close")),
                                    QDBus::NoBlock);
            }
            // Deleted on the thread it lives on, after the disconnects; its child watcher goes
            // with it if the call is still pending.
            delete receiver;
        });
    }
    return answer;
}
