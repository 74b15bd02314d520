#pragma once

#include <QEventLoop>
#include <QFile>
#include <QObject>
#include <QString>
#include <QUrl>

#include <atomic>

class QNetworkReply;

// Downloads one file over HTTPS, blocking the caller in a nested event loop. The body goes to
// "<target>_tmp_download" and replaces the target only when it arrived whole (and matches the
// expected MD5), so a failure never touches a good file already at the target.
class HttpDownload : public QObject
{
    Q_OBJECT
public:
    HttpDownload(const QString& targetPath, const QString& expectedMd5, bool resume,
                 QObject* parent = nullptr);
    ~HttpDownload() override;

    bool startDownload(const QString& url, QString& errorText);
    // From any thread: makes a running startDownload return false.
    void stopDownload();
    QString getFileName() const { return m_finalPath; }
    // Closes and deletes the temporary file; the target stays.
    void removeFile();
    static bool removeUpdateFile(const QString& path, QString& errorText);
    static bool checkeFileMd5(const QString& filePath, const QString& md5);
    qint64 fetchFileSize(const QString& url);

    // Limits; the defaults suit real downloads, tests shorten them.
    void setHeadTimeout(int msecs) { m_headTimeoutMs = msecs; }
    void setTransferTimeout(int msecs) { m_transferTimeoutMs = msecs; }
    void setMaxBytes(qint64 bytes) { m_maxBytes = bytes; }
    static constexpr int kMaxRedirects = 5;
    static constexpr qint64 kDefaultMaxBytes = qint64(8) * 1024 * 1024 * 1024;

public slots:
    void onReadyRead();

signals:
    void sigDownloadProgress(qint64 bytesReceived, qint64 bytesTotal);

private:
    void getDownloadFilePath(const QString& targetPath);
    bool transfer(const QUrl& url, int redirects, QString& errorText);
    // expectedSize: the whole file's length as the server announced it, or -1.
    bool finishFile(qint64 expectedSize, QString& errorText);
    void failWhileReceiving(const QString& text);
    void onProgress(qint64 received, qint64 total);

    QString m_targetPath;
    QString m_tempPath;
    QString m_finalPath;
    qint64 m_resumeOffset = 0;
    qint64 m_announcedSize = -1;
    qint64 m_received = 0;
    QNetworkReply* m_reply = nullptr;
    QFile m_output;
    QString m_expectedMd5;
    bool m_verify = false;
    QEventLoop m_loop;
    bool m_resume = false;
    std::atomic<bool> m_running {false};
    std::atomic<bool> m_stop {false};
    QString m_receiveError;
    int m_headTimeoutMs = 60000;
    int m_transferTimeoutMs = 1800000;
    qint64 m_maxBytes = kDefaultMaxBytes;
};
