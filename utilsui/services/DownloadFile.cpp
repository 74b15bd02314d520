/*
 * Runs an HttpDownload on a worker thread that other threads can stop. run() calls download(),
 * which publishes the transfer in m_current under m_currentLock, keeps it there until
 * startDownload() returns, and withdraws it before deleting it. stopDownLoad() raises a flag and
 * then reaches the transfer through that pointer. run() reports the outcome by downloadFinish.
 */
#include "services/DownloadFile.h"

#include "services/HttpDownload.h"
#include "services/ZipExtractor.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QUrl>
#include <QtDebug>

DownloadFile::DownloadFile(const QString& url, const QString& md5, QObject* parent)
    : QThread(parent)
    , m_url(url)
    , m_md5(md5)
    , m_downloadFolder(QCoreApplication::applicationDirPath() + QStringLiteral("/DownloadFile/"))
{
}

DownloadFile::~DownloadFile()
{
    // Destroying a QThread that still runs aborts the program, so the worker must have ended
    // first.
    stopDownLoad();
    wait();
}

void DownloadFile::startDownLoadModel()
{
    if (!isRunning()) {
        // A stop left over from an earlier run would otherwise refuse this one.
        m_stopRequested = false;
        start(QThread::InheritPriority);
    }
}

void DownloadFile::stopDownLoad()
{
    m_stopRequested = true;
    // The worker deletes its download under the lock, so a stop never reaches a dead one. A
    // download told before its transfer began would not hear it, so it is told again until the
    // worker ends.
    auto tell = [this] {
        QMutexLocker locker(&m_currentLock);
        if (m_current)
            m_current->stopDownload();
    };
    // The worker cannot wait for its own end: isRunning() would stay true and the loop below would
    // not finish.
    if (QThread::currentThread() == this) {
        tell();
        return;
    }
    while (isRunning()) {
        tell();
        if (wait(50))
            break;
    }
}

void DownloadFile::run()
{
    // Stands as the message for a failure that sets no text of its own.
    QString errorText = QStringLiteral("download Error");
    if (download(m_url, m_md5, errorText)) {
        qDebug() << "async Download successful";
        emit downloadFinish(true, QStringLiteral("download successful"));
    } else {
        emit downloadFinish(false, errorText);
    }
}

QString DownloadFile::safeFileName(const QString& url)
{
    // fileName() decodes percent escapes, so "%5C" arrives as a backslash; a URL ending in a slash
    // gives an empty name.
    const QString name = QUrl(url).fileName();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")
        || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return {};
    return name;
}

bool DownloadFile::download(const QString& url, const QString& md5, QString& errorText)
{
    qDebug() << "async dowloadUrl :" << url;
    const QString name = safeFileName(url);
    if (name.isEmpty()) {
        errorText = QStringLiteral("下载地址不含文件名");
        return false;
    }
    m_targetPath = m_downloadFolder + name;
    auto* current = new HttpDownload(m_targetPath, md5, false);
    connect(current, &HttpDownload::sigDownloadProgress, this, &DownloadFile::downloadProgress);
    {
        QMutexLocker locker(&m_currentLock);
        // Checked under the same lock that publishes the pointer: an earlier stop is caught here,
        // a later one finds m_current set.
        if (m_stopRequested) {
            delete current;
            errorText = QStringLiteral("下载已停止");
            return false;
        }
        m_current = current;
    }
    qDebug() << "async start dowload file:" << name;
    const bool ok = current->startDownload(url, errorText);
    {
        QMutexLocker locker(&m_currentLock);
        m_current = nullptr;
    }
    delete current;
    // Success also needs the file to be in place.
    return ok && QFileInfo(m_targetPath).isFile();
}

bool DownloadFile::readerZipExtractDir(const QString& zipPath, const QString& destDir, qint64 maxBytes)
{
    // Goes by the name, not the content; "pack.Zip" passes.
    if (QFileInfo(zipPath).suffix().toUpper() != QLatin1String("ZIP"))
        return false;
    QElapsedTimer timer;
    timer.start();
    ZipExtractor extractor(zipPath, destDir, maxBytes);
    const bool ok = extractor.extract();
    if (!ok)
        qDebug().noquote() << "extract failed:" << extractor.errorText();
    qDebug() << "extractAll to:" << destDir << "timer:" << timer.elapsed();
    return ok;
}
