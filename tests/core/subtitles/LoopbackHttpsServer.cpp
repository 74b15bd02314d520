/*
 * Serves canned HTTP responses over TLS on the loopback address, so that a client can be tested
 * against slow, cut-off or hanging transfers. After start() has made a self-signed certificate and
 * begun listening, bytes from each connection gather in m_pending until the request header is
 * complete. Then answer() logs the path and looks up its response, and the body goes out at once
 * or through sendPaced(). Both ways end in finish(), which closes the socket or holds it open.
 * url() is usable only after start() has succeeded, as the port is chosen there.
 */
#include "LoopbackHttpsServer.h"

#include "TestEnvironment.h"

#include <QFile>
#include <QSslConfiguration>
#include <QSslKey>
#include <QTimer>

#include <memory>

bool LoopbackHttpsServer::start(const QString& certDir)
{
    const QString key = certDir + "/key.pem";
    const QString cert = certDir + "/cert.pem";
    // Clients connect by IP address, so the address has to appear in subjectAltName. The key type
    // must match the QSsl::Ec used to load it below.
    const int made = TestEnvironment::run(
        "openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                    "-keyout", key, "-out", cert, "-days", "2", "-subj", "/CN=127.0.0.1",
                    "-addext", "subjectAltName=IP:127.0.0.1"});
    QFile keyFile(key);
    QFile certFile(cert);
    if (made != 0 || !keyFile.open(QIODevice::ReadOnly) || !certFile.open(QIODevice::ReadOnly))
        return false;
    m_certificate = QSslCertificate(&certFile, QSsl::Pem);
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(m_certificate);
    configuration.setPrivateKey(QSslKey(&keyFile, QSsl::Ec, QSsl::Pem));
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    m_server.setSslConfiguration(configuration);
    connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, &LoopbackHttpsServer::onConnection);
    return !m_certificate.isNull() && m_server.listen(QHostAddress::LocalHost);
}

// The path needs its leading slash, because it follows the port directly.
QUrl LoopbackHttpsServer::url(const QString& path) const
{
    return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
}

void LoopbackHttpsServer::onConnection()
{
    while (QTcpSocket* pending = m_server.nextPendingConnection()) {
        auto* socket = qobject_cast<QSslSocket*>(pending);
        connect(socket, &QSslSocket::readyRead, this, [this, socket] { answer(socket); });
        connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        // Buffers are keyed by socket pointer, so an entry left behind could be picked up by a
        // later socket at the same address.
        connect(socket, &QObject::destroyed, this, [this, socket] { m_pending.remove(socket); });
        // Bytes that arrived before readyRead was connected would otherwise wait for a signal that
        // may not come again.
        if (socket->bytesAvailable() > 0)
            answer(socket);
    }
}

void LoopbackHttpsServer::answer(QSslSocket* socket)
{
    QByteArray& request = m_pending[socket];
    request += socket->readAll();
    // A request can arrive in pieces; nothing is answered until the blank line that ends its
    // header.
    if (!request.contains("\r\n\r\n"))
        return;
    const QString path = QString::fromLatin1(request.split(' ').value(1));
    request.clear();
    m_requests.append(path);
    const auto found = m_responses.constFind(path);
    Response response = found != m_responses.constEnd() ? *found : Response{404, "not found"};
    // Negative values mean unset. With a 1000-byte body and sendBytes at 400, the header still
    // announces 1000 while 400 are sent, so the client sees a short transfer.
    const qint64 announced = response.announcedLength >= 0 ? response.announcedLength : response.body.size();
    const QByteArray body = response.sendBytes >= 0 ? response.body.left(response.sendBytes) : response.body;
    socket->write(QStringLiteral("HTTP/1.1 %1 %2\r\nContent-Type: application/octet-stream\r\n"
                                 "Content-Length: %3\r\n\r\n")
                      .arg(response.status)
                      .arg(response.status == 200 ? "OK" : "Error")
                      .arg(announced)
                      .toLatin1());
    if (response.chunkBytes > 0 && response.chunkIntervalMs > 0) {
        sendPaced(socket, body, response);
        return;
    }
    socket->write(body);
    finish(socket, response.stall);
}

void LoopbackHttpsServer::sendPaced(QSslSocket* socket, const QByteArray& body, const Response& response)
{
    // As a child of the socket, the timer dies with it. A 1000-byte body in chunks of 400 goes out
    // as 400, 400 and 200, the first after one full interval.
    auto* timer = new QTimer(socket);
    auto sent = std::make_shared<qint64>(0);
    connect(timer, &QTimer::timeout, socket, [this, socket, timer, body, sent, response] {
        socket->write(body.mid(*sent, response.chunkBytes));
        *sent += response.chunkBytes;
        socket->flush();
        if (*sent < body.size())
            return;
        // Stopped before finishing, since a stalled socket lives on and further ticks would finish
        // it again.
        timer->stop();
        finish(socket, response.stall);
    });
    timer->start(response.chunkIntervalMs);
}

// disconnectFromHost() still sends buffered data before closing, whereas a stalled socket stays
// open and leaves the client waiting.
void LoopbackHttpsServer::finish(QSslSocket* socket, bool stall)
{
    socket->flush();
    if (stall)
        m_stalled.append(socket);
    else
        socket->disconnectFromHost();
}
