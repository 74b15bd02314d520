#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>

class ModelFileSink;
class QNetworkAccessManager;

// Downloads one speech model file over HTTPS into "<file>.downloading" and moves it into
// place only when every write succeeded, the length matches what the server announced, the
// body stayed within its size cap and the SHA-256 matches the expected one. A stalled transfer
// ends after the time-out. The network reply's buffer is bounded, and the file is written and
// hashed on a thread of its own.
class ModelDownloader : public QObject
{
    Q_OBJECT

public:
    static constexpr int kDefaultStallTimeoutMs = 30000;

    explicit ModelDownloader(QObject* parent = nullptr);
    ~ModelDownloader() override;

    void setStallTimeout(int ms) { m_stallTimeoutMs = ms; }
    // Starts a download, discarding any running one. A body longer than maxBytes is refused.
    // Failures, also immediate ones, are reported through failed().
    void start(const QUrl& url, const QString& targetPath, const QByteArray& expectedSha256, qint64 maxBytes);
    // Stops the transfer and removes the partial file; nothing is reported afterwards.
    void cancel();
    bool isRunning() const { return m_reply != nullptr; }

    static QString partialPath(const QString& targetPath) { return targetPath + QStringLiteral(".downloading"); }

signals:
    void progress(qlonglong bytesReceived, qlonglong bytesTotal);
    void finished(QString targetPath);
    void failed(QString error);

private slots:
    void onReadyRead();
    void onFinished();

private:
    void fail(const QString& error);
    void onWritten(const QString& error, const QByteArray& sha256);

    QNetworkAccessManager* m_manager = nullptr;
    QNetworkReply* m_reply = nullptr;
    std::unique_ptr<ModelFileSink> m_sink;
    QString m_targetPath;
    QByteArray m_expectedSha256;
    qint64 m_maxBytes = 0;
    qint64 m_received = 0;
    qint64 m_announced = -1;
    bool m_replyDone = false;
    bool m_finishing = false;
    int m_stallTimeoutMs = kDefaultStallTimeoutMs;
};
