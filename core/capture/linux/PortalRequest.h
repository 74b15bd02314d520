#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <chrono>
#include <memory>

class PortalBus;

// One portal call that answers through a Request object. Its path follows from the handle
// token that the call is given, so the Response is listened for before the call is made and
// cannot come unheard; only the portal's own signals count.
class PortalRequest : public QObject
{
    Q_OBJECT

public:
    struct Answer
    {
        enum class Kind {
            Responded,  // code and results are the portal's
            CallFailed, // the call itself was refused; error says why
            TimedOut,   // no response before the deadline; the request was closed
        };
        Kind kind = Kind::TimedOut;
        uint code = 2; // 0 success, 1 cancelled by the user, 2 ended otherwise
        QVariantMap results;
        QString error;
    };

    static constexpr uint kSuccess = 0;
    static constexpr uint kCancelled = 1;

    // Makes call, whose argument at optionsIndex is its options (a{sv}), with a handle token
    // added, and waits until the portal responds or deadline passes. Any thread but the bus's.
    static Answer send(PortalBus& bus, QDBusMessage call, int optionsIndex,
                       std::chrono::steady_clock::time_point deadline);
    // A fresh token for a handle_token or session_handle_token option.
    static QString newToken();
    // The object path of a request or session (kind "request" or "session") with that token.
    static QString objectPath(const PortalBus& bus, const QString& kind, const QString& token);

private slots:
    void onResponse(uint code, const QVariantMap& results);

private:
    struct Outcome;
    explicit PortalRequest(std::shared_ptr<Outcome> outcome, QObject* parent);
    void finish(const Answer& answer);
    void listen(QDBusConnection& connection, const QString& path);

    std::shared_ptr<Outcome> m_outcome;
    QStringList m_paths;
};
