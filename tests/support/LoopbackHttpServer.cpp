/*
 * Serves canned answers over loopback sockets, driven by Qt signals. Each accepted connection gets
 * its own buffer, which serve() fills up to a whole request, records and hands to the handler
 * routed for its path; send() then writes the response in the way its fields ask for. Routes and
 * recorded requests are shared by all connections. The constructor already listens, so check
 * isListening() before asking for the base URL.
 */
#include "LoopbackHttpServer.h"

#include <QFile>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTimer>

namespace {
QByteArray reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}
} // namespace

LoopbackHttpServer::LoopbackHttpServer(bool tls, QObject* parent)
    : QObject(parent)
    , m_tls(tls)
{
    if (!tls) {
        m_server = new QTcpServer(this);
    } else {
        const QString key = m_dir.filePath("key.pem");
        const QString cert = m_dir.filePath("cert.pem");
        const int status = QProcess::execute(QStringLiteral("openssl"), {
            "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
            "-keyout", key, "-out", cert, "-days", "2", "-subj", "/CN=localhost",
            "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1"});
        QFile keyFile(key);
        QFile certFile(cert);
        // Leaves m_server null, so isListening() says false; baseUrl() must not be called then, as
        // it uses the pointer unchecked.
        if (status != 0 || !keyFile.open(QIODevice::ReadOnly) || !certFile.open(QIODevice::ReadOnly))
            return;
        m_certificate = QSslCertificate(certFile.readAll(), QSsl::Pem);
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(m_certificate);
        configuration.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Ec, QSsl::Pem));
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        auto* server = new QSslServer(this);
        server->setSslConfiguration(configuration);
        m_server = server;
    }
    // For a QSslServer this signal comes once the handshake is done, so accept() gets sockets
    // ready for plain reads and writes. The loop empties the queue in case several connections are
    // waiting.
    connect(m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (QTcpSocket* socket = m_server->nextPendingConnection())
            accept(socket);
    });
    // With no port given the system picks a free one, which baseUrl() reads back.
    m_server->listen(QHostAddress::LocalHost);
}

LoopbackHttpServer::~LoopbackHttpServer() = default;

bool LoopbackHttpServer::isListening() const
{
    return m_server && m_server->isListening();
}

QString LoopbackHttpServer::baseUrl() const
{
    return QStringLiteral("%1://127.0.0.1:%2").arg(m_tls ? "https" : "http").arg(m_server->serverPort());
}

void LoopbackHttpServer::route(const QByteArray& path, Handler handler)
{
    m_routes.insert(path, std::move(handler));
}

int LoopbackHttpServer::count(const QByteArray& method, const QByteArray& path) const
{
    int n = 0;
    // The recorded path keeps its query: a request for /a?x=1 is served by the route /a but is not
    // counted under /a.
    for (const Request& r : m_requests)
        n += r.method == method && r.path == path;
    return n;
}

void LoopbackHttpServer::trustInThisProcess() const
{
    // The default configuration is process-wide and applies to TLS connections set up afterwards,
    // so call this before the client under test connects.
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificate(m_certificate);
    QSslConfiguration::setDefaultConfiguration(configuration);
}

LoopbackHttpServer::Response LoopbackHttpServer::text(int status, const QByteArray& body)
{
    Response response;
    response.status = status;
    response.body = body;
    return response;
}

LoopbackHttpServer::Response LoopbackHttpServer::redirect(int status, const QByteArray& location)
{
    Response response;
    response.status = status;
    response.headers.append({"Location", location});
    return response;
}

void LoopbackHttpServer::accept(QTcpSocket* socket)
{
    // Shared with the lambda, so the bytes received so far outlive this function and last as long
    // as the connection to the signal.
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
        *buffer += socket->readAll();
        serve(socket, *buffer);
    });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    // Bytes that arrived before readyRead was connected may bring no further signal, so they are
    // handled here.
    if (socket->bytesAvailable() > 0) {
        *buffer += socket->readAll();
        serve(socket, *buffer);
    }
}

void LoopbackHttpServer::serve(QTcpSocket* socket, QByteArray& buffer)
{
    // Until the blank line after the headers has come, the bytes stay in the buffer and the next
    // readyRead tries again.
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    Request request;
    // Splitting at the line feed leaves a carriage return on each line, which trimmed() takes off.
    // value() gives an empty array for a missing part, so a malformed request line gets a 404
    // rather than an assertion.
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.path = first.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    // Without the header the length is 0. With the headers ending at 100 and a length of 20, the
    // request is whole at 124 bytes, the 4 being the blank line.
    const qsizetype length = request.headers.value("content-length").toLongLong();
    if (buffer.size() < end + 4 + length)
        return;
    request.body = buffer.mid(end + 4, length);
    buffer.remove(0, end + 4 + length);
    // Recorded before the route is looked up, so requests that end in a 404 or in silence are
    // counted too.
    m_requests.append(request);

    QByteArray path = request.path;
    const qsizetype query = path.indexOf('?');
    if (query >= 0)
        path.truncate(query);
    const auto handler = m_routes.constFind(path);
    send(socket, request, handler == m_routes.cend() ? text(404, "missing") : (*handler)(request));
}

void LoopbackHttpServer::send(QTcpSocket* socket, const Request& request, const Response& response)
{
    if (response.silent)
        return;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reason(response.status) + "\r\n";
    for (const auto& header : response.headers)
        head += header.first + ": " + header.second + "\r\n";
    // Announces the whole body even when a HEAD request, a stall or an early close means that less
    // of it is sent.
    if (response.contentLength)
        head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head);
    if (request.method == "HEAD") {
        // disconnectFromHost() first sends what is still queued, so the head is not lost.
        socket->disconnectFromHost();
        return;
    }
    QByteArray body = response.body;
    // An empty body could never fill the queue and refill would loop for ever, so it is answered
    // as an ordinary response.
    if (response.endless && !body.isEmpty()) {
        // Topped up as the peer takes it; over TLS the encrypted queue counts too.
        auto* tls = qobject_cast<QSslSocket*>(socket);
        const auto queued = [socket, tls] { return socket->bytesToWrite() + (tls ? tls->encryptedBytesToWrite() : 0); };
        // Keeps at least four copies queued: a body of 1000 bytes is written again while fewer
        // than 4000 bytes wait. This bounds the memory used when the peer reads slowly.
        const auto refill = [socket, body, queued] {
            while (queued() < 4 * body.size())
                socket->write(body);
        };
        connect(socket, &QIODevice::bytesWritten, socket, refill);
        if (tls)
            connect(tls, &QSslSocket::encryptedBytesWritten, socket, refill);
        refill();
        return;
    }
    // Zero is a valid stall: the head goes out and no body follows.
    if (response.stallAfterBytes >= 0) {
        socket->write(body.left(response.stallAfterBytes));
        return; // keeps the connection open and silent
    }
    if (response.chunkBytes <= 0) {
        socket->write(body);
        socket->disconnectFromHost();
        return;
    }
    // The body in pieces over time, while the socket lives.
    auto* timer = new QTimer(socket);
    // Shared so that each tick goes on where the last one stopped: 10 bytes in pieces of 4 go out
    // as 4, 4 and 2, and the connection closes with the last.
    auto rest = std::make_shared<QByteArray>(body);
    const int piece = response.chunkBytes;
    connect(timer, &QTimer::timeout, socket, [socket, timer, rest, piece] {
        socket->write(rest->left(piece));
        rest->remove(0, std::min<qsizetype>(piece, rest->size()));
        if (rest->isEmpty()) {
            timer->stop();
            socket->disconnectFromHost();
        }
    });
    timer->start(response.chunkDelayMs);
}
