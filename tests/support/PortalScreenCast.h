#pragma once

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QVariantMap>

#include <optional>

// A client of the ScreenCast portal (org.freedesktop.portal.ScreenCast) on a session bus, taking
// the road the recorder takes: CreateSession, SelectSources, Start, OpenPipeWireRemote. Each step
// waits for the portal's Response; a refused or failed step says why in error().
class PortalScreenCast : public QObject
{
    Q_OBJECT
public:
    struct Stream
    {
        quint32 node = 0;
        std::optional<QPoint> position; // where the portal says
        QSize size;
        quint32 sourceType = 0;
    };

    // Source types and persist modes as the portal numbers them.
    enum : quint32 { Monitor = 1, Window = 2, Virtual = 4 };
    enum : quint32 { DoNotPersist = 0, PersistWhileRunning = 1, PersistUntilRevoked = 2 };

    explicit PortalScreenCast(const QString& busAddress, QObject* parent = nullptr);
    ~PortalScreenCast() override; // closes the session

    bool createSession(int timeoutMs = 10000);
    // cursorMode 0 leaves the portal's default.
    bool selectSources(quint32 types, quint32 persistMode, const QString& restoreToken = {},
                       quint32 cursorMode = 0, int timeoutMs = 10000);
    // The chooser, where one is asked, runs here (xdg-desktop-portal-wlr asks at SelectSources).
    bool start(int timeoutMs = 30000);
    // The PipeWire remote of the session's streams: a descriptor the caller owns, -1 on failure.
    int openPipeWireRemote();
    void close();

    // The portal's properties: AvailableSourceTypes, AvailableCursorModes, version.
    quint32 property(const char* name) const;

    QString sessionHandle() const { return m_session; }
    QList<Stream> streams() const { return m_streams; }
    QString restoreToken() const { return m_restoreToken; }
    QString error() const { return m_error; }

private slots:
    void onResponse(uint response, const QVariantMap& results);

private:
    // Calls a method whose answer comes as a Request's Response; the results, or nothing.
    std::optional<QVariantMap> request(const QString& method, QList<QVariant> arguments, QVariantMap options,
                                       int timeoutMs);

    QString m_connectionName;
    QDBusConnection m_bus;
    QString m_session;
    QList<Stream> m_streams;
    QString m_restoreToken;
    QString m_error;
    int m_requests = 0;
    QString m_awaitedPath;
    std::optional<uint> m_response;
    QVariantMap m_results;
};
