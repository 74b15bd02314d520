#pragma once

#include "services/HttpDownload.h"

#include <QMutex>
#include <QString>
#include <QThread>

#include <atomic>

// Runs one download on a thread of its own into "DownloadFile/" beside the program, forwarding
// its progress and reporting the outcome by signal.
class DownloadFile : public QThread
{
    Q_OBJECT
public:
    DownloadFile(const QString& url, const QString& md5, QObject* parent = nullptr);
    ~DownloadFile() override;

    Q_INVOKABLE void startDownLoadModel();
    Q_INVOKABLE void stopDownLoad();
    bool download(const QString& url, const QString& md5, QString& errorText);
    QString targetPath() const { return m_targetPath; }
    // The file name that a url names, as one safe path component; empty when it names none.
    static QString safeFileName(const QString& url);
    // Extracts a ".zip" archive into a folder; entries that would land outside it or pass a
    // link in it are skipped and make the result false, and so does unpacking more than
    // maxBytes (the download's own limit) in all.
    static bool readerZipExtractDir(const QString& zipPath, const QString& destDir,
                                    qint64 maxBytes = HttpDownload::kDefaultMaxBytes);

signals:
    void downloadFinish(bool status, QString msg);
    void downloadProgress(qlonglong bytesReceived, qlonglong bytesTotal);

protected:
    void run() override;

private:
    QMutex m_currentLock;
    HttpDownload* m_current = nullptr;
    // A stop asked before the download began: it must not begin.
    std::atomic<bool> m_stopRequested {false};
    QString m_url;
    QString m_md5;
    QString m_downloadFolder;
    QString m_targetPath;
};
