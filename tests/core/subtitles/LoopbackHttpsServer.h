#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QSslServer>
#include <QSslSocket>
#include <QString>
#include <QUrl>

// An HTTPS server on 127.0.0.1 with a certificate made by openssl for the test, serving
// scripted answers by path: whole, paced, cut short, stalled, or an HTTP error.
class LoopbackHttpsServer : public QObject
{
    Q_OBJECT

public:
    struct Response {
        int status = 200;
        QByteArray body;
        qint64 announcedLength = -1; // Content-Length; -1: the body's size
        qint64 sendBytes = -1;       // bytes of the body sent; -1: all
        bool stall = false;          // after sending, keep the connection open without sending more
        qint64 chunkBytes = -1;      // with an interval: sent in pieces of this size,
        int chunkIntervalMs = 0;     // one every so many milliseconds
    };

    // Makes the certificate in certDir and listens; false when openssl or listening fails.
    bool start(const QString& certDir);
    QSslCertificate certificate() const { return m_certificate; }
    QUrl url(const QString& path) const;
    void setResponse(const QString& path, const Response& response) { m_responses.insert(path, response); }
    int requestCount(const QString& path) const { return m_requests.count(path); }

private:
    void onConnection();
    void answer(QSslSocket* socket);
    void sendPaced(QSslSocket* socket, const QByteArray& body, const Response& response);
    void finish(QSslSocket* socket, bool stall);

    QSslServer m_server;
    QSslCertificate m_certificate;
    QHash<QString, Response> m_responses;
    QStringList m_requests;
    QHash<QSslSocket*, QByteArray> m_pending;
    QList<QPointer<QSslSocket>> m_stalled;
};
