#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QNetworkReply>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>

class QFile;
class QNetworkAccessManager;

// Downloads one speech model file over HTTPS into "<file>.downloading" and moves it into
// place only when every write succeeded, the length matches what the server announced and the
// SHA-256 matches the expected one. A stalled transfer ends after the time-out.
class ModelDownloader : public QObject
{
    Q_OBJECT

public:
    static constexpr int kDefaultStallTimeoutMs = 30000;

    explicit ModelDownloader(QObject* parent = nullptr);
    ~ModelDownloader() override;

    void setStallTimeout(int ms) { m_stallTimeoutMs = ms; }
    // Starts a download, discarding any running one. Failures, also immediate ones, are
    // reported through failed().
    void start(const QUrl& url, const QString& targetPath, const QByteArray& expectedSha256);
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
    QString finishFile();

    QNetworkAccessManager* m_manager = nullptr;
    QNetworkReply* m_reply = nullptr;
    std::unique_ptr<QFile> m_file;
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
    QString m_targetPath;
    QByteArray m_expectedSha256;
    qint64 m_received = 0;
    bool m_writeFailed = false;
    int m_stallTimeoutMs = kDefaultStallTimeoutMs;
};
