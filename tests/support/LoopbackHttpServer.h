#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QSslCertificate>
#include <QTemporaryDir>

#include <functional>
#include <memory>

class QTcpServer;
class QTcpSocket;

// A small HTTP/1.1 server on 127.0.0.1 for download tests, plain or over TLS with a
// certificate made for the test (trusted only inside the test process). It answers on the
// thread that created it, so that thread must run its event loop.
class LoopbackHttpServer : public QObject
{
public:
    struct Request {
        QByteArray method;
        QByteArray path;
        QMap<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };
    struct Response {
        int status = 200;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        bool contentLength = true; // else the body ends when the connection closes
        bool silent = false;       // answer nothing at all
        int stallAfterBytes = -1;  // send this much of the body, then nothing more
        int chunkBytes = 0;        // send the body in pieces of this size...
        int chunkDelayMs = 0;      // ...this far apart
        bool endless = false;      // the body again and again, as fast as it is taken, never ending
    };
    using Handler = std::function<Response(const Request&)>;

    explicit LoopbackHttpServer(bool tls, QObject* parent = nullptr);
    ~LoopbackHttpServer() override;

    bool isListening() const;
    // "https://127.0.0.1:<port>" or "http://127.0.0.1:<port>".
    QString baseUrl() const;
    void route(const QByteArray& path, Handler handler);
    QList<Request> requests() const { return m_requests; }
    int count(const QByteArray& method, const QByteArray& path) const;
    void clearRequests() { m_requests.clear(); }
    // Adds this server's certificate to the process' trusted authorities.
    void trustInThisProcess() const;

    static Response text(int status, const QByteArray& body);
    static Response redirect(int status, const QByteArray& location);

private:
    void accept(QTcpSocket* socket);
    void serve(QTcpSocket* socket, QByteArray& buffer);
    void send(QTcpSocket* socket, const Request& request, const Response& response);

    bool m_tls;
    QTemporaryDir m_dir;
    QSslCertificate m_certificate;
    QTcpServer* m_server = nullptr;
    QMap<QByteArray, Handler> m_routes;
    QList<Request> m_requests;
};
