/*
 * Runs a download as a chain of steps around one event loop. startDownload() enters transfer(),
 * which asks for the size with a HEAD request, issues the GET and waits in m_loop while
 * onReadyRead() writes the body to the temporary file. Whatever ends the wait leaves its mark in
 * m_stop, the timer or m_receiveError, and transfer() reads these once the loop returns. A
 * redirect calls transfer() again with the next address; a complete body goes to finishFile(),
 * which checks it and renames it. A stop keeps the partial file, while a timeout or a bad body
 * deletes it.
 */
#include "services/HttpDownload.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QtDebug>

#include <cstdio>

namespace {
// Appended to the full target path, so both files share a folder and the final rename stays within
// one file system.
const QString kTempSuffix = QStringLiteral("_tmp_download");

// Other 3xx answers, such as 304, are not followed and end as errors in transfer().
bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Gives 0 when no HTTP answer arrived, because an invalid attribute converts to 0; that value
// fails every status test here.
int statusOf(const QNetworkReply* reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}
} // namespace

HttpDownload::HttpDownload(const QString& targetPath, const QString& expectedMd5, bool resume,
                           QObject* parent)
    : QObject(parent)
    , m_targetPath(targetPath)
    , m_expectedMd5(expectedMd5.toUpper())
    , m_verify(!expectedMd5.isEmpty())
    , m_resume(resume)
{
    getDownloadFilePath(targetPath);
}

HttpDownload::~HttpDownload() = default;

// Prepares the temporary file once, from the constructor. With resume on, the size of a leftover
// file becomes the offset to continue from; with it off, the leftover is deleted and the offset
// stays 0. A folder that cannot be created is only logged here, and the failure surfaces when the
// file is opened.
void HttpDownload::getDownloadFilePath(const QString& targetPath)
{
    const QString folder = QFileInfo(targetPath).absolutePath();
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        qDebug() << "oku-0x10000091:" << "create path false";
    m_tempPath = targetPath + kTempSuffix;
    m_resumeOffset = 0;
    // A link in its place would have the body written to its target.
    if (QFileInfo(m_tempPath).isSymLink() && !QFile::remove(m_tempPath))
        qDebug() << "oku-0x10000092:" << "remove file error:" << m_tempPath;
    if (QFileInfo::exists(m_tempPath)) {
        if (m_resume) {
            m_resumeOffset = QFileInfo(m_tempPath).size();
        } else if (!QFile::remove(m_tempPath)) {
            qDebug() << "oku-0x10000092:" << "remove file error:" << m_tempPath;
        }
    }
    // Only named, not opened: onReadyRead() must know the status before it can choose between
    // appending and truncating.
    m_output.setFileName(m_tempPath);
}

// Returns the length the server announces, or -1 on a timeout, a status other than 200 or a
// missing length header. It waits in the same m_loop as the transfer, so the two must run one
// after the other, and stopDownload() can end this wait too.
qint64 HttpDownload::fetchFileSize(const QString& url)
{
    QNetworkRequest request{QUrl(url)};
    request.setRawHeader("User-Agent", "Pendral-downloader/1.0");
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMaxRedirects);
    QNetworkAccessManager manager;
    QNetworkReply* reply = manager.head(request);
    QTimer timer;
    timer.setSingleShot(true);
    connect(reply, &QNetworkReply::metaDataChanged, &m_loop, &QEventLoop::quit);
    connect(reply, &QNetworkReply::finished, &m_loop, &QEventLoop::quit);
    connect(&timer, &QTimer::timeout, &m_loop, &QEventLoop::quit);
    timer.start(m_headTimeoutMs);
    m_loop.exec();
    qint64 size = -1;
    // The single-shot timer is still active only if a signal from the reply ended the wait.
    if (timer.isActive() && statusOf(reply) == 200) {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid())
            size = length.toLongLong();
        else if (reply->hasRawHeader("Accept-Length"))
            size = reply->rawHeader("Accept-Length").toLongLong();
    }
    // Disconnected first, because abort() emits finished() and would otherwise call quit() on the
    // loop that transfer() uses next.
    reply->disconnect(&m_loop);
    reply->abort();
    return size;
}

// Clears an old stop request before m_running is set, since stopDownload() does nothing until
// then. Backslashes in the address become slashes, so "a\b" is fetched as "a/b".
bool HttpDownload::startDownload(const QString& url, QString& errorText)
{
    m_stop = false;
    m_running = true;
    QString fixed = url;
    fixed.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const bool ok = transfer(QUrl(fixed), 0, errorText);
    m_running = false;
    return ok;
}

bool HttpDownload::transfer(const QUrl& url, int redirects, QString& errorText)
{
    // Plain http could be changed on the way; only https is fetched.
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0) {
        errorText = redirects == 0 ? QStringLiteral("仅支持 https 地址")
                                   : QStringLiteral("拒绝重定向到非 https 地址");
        qDebug() << "oku-0x1000009D:" << errorText << url.toString();
        removeFile();
        return false;
    }
    // The first HEAD follows redirects itself: ask again only when it told nothing.
    if (redirects == 0 || m_announcedSize < 0)
        m_announcedSize = fetchFileSize(url.toString());
    // A stop during the HEAD request ends here, before the GET is sent; the partial file is left
    // in place.
    if (m_stop) {
        m_stop = false;
        errorText = QStringLiteral("下载已停止");
        return false;
    }

    QNetworkRequest request(url);
    // Redirects are followed by hand so that each new address passes the https test at the top of
    // this method.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    // An offset of 400 asks for "bytes=400-", the rest of the file from its 401st byte. The offset
    // survives redirects, so each hop sends the header again.
    if (m_resumeOffset > 0)
        request.setRawHeader("Range", QStringLiteral("bytes=%1-").arg(m_resumeOffset).toLatin1());

    QNetworkAccessManager manager;
    m_receiveError.clear();
    m_received = 0;
    m_reply = manager.get(request);
    QTimer timer;
    timer.setSingleShot(true);
    connect(m_reply, &QNetworkReply::downloadProgress, this, &HttpDownload::onProgress);
    connect(m_reply, &QNetworkReply::readyRead, this, &HttpDownload::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, &m_loop, &QEventLoop::quit);
    connect(&timer, &QTimer::timeout, &m_loop, &QEventLoop::quit);
    timer.start(m_transferTimeoutMs);
    m_loop.exec();

    // From here on onReadyRead() sees a null m_reply and returns, so nothing more is written while
    // the result is judged. The reply belongs to the local manager and goes away with it.
    QNetworkReply* reply = m_reply;
    m_reply = nullptr;
    reply->disconnect(this);
    if (m_stop) {
        // The partial file stays for a later resume.
        m_stop = false;
        reply->abort();
        m_output.close();
        errorText = QStringLiteral("下载已停止");
        return false;
    }
    if (!timer.isActive()) {
        reply->abort();
        removeFile();
        errorText = QStringLiteral("下载超时");
        return false;
    }
    timer.stop();
    if (!m_receiveError.isEmpty()) {
        removeFile();
        errorText = m_receiveError;
        return false;
    }

    const int status = statusOf(reply);
    if (isRedirect(status)) {
        // The first call has redirects at 0, so five redirects are followed and a sixth is
        // refused.
        if (redirects >= kMaxRedirects) {
            errorText = QStringLiteral("重定向次数过多");
            removeFile();
            return false;
        }
        // A relative Location is resolved against the current address: "/b" keeps the host and
        // replaces the path.
        const QUrl next = url.resolved(QUrl::fromEncoded(reply->rawHeader("Location")));
        return transfer(next, redirects + 1, errorText);
    }
    // A 206 is accepted only if a range was asked for; without an offset, a partial answer is
    // treated as an error.
    const bool complete = status == 200 || (status == 206 && m_resumeOffset > 0);
    if (reply->error() == QNetworkReply::NoError && complete && QFileInfo::exists(m_tempPath)) {
        // The announced length counts the bytes on the wire: a compressed body says nothing.
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
        const bool plain = encoding.isEmpty() || encoding == "identity";
        // A 206 announces only the remaining bytes: with 400 kept and 600 announced, the finished
        // file must have 1000. A 200 announces the whole file, so nothing is added. With -1 the
        // length check is skipped.
        return finishFile(length.isValid() && plain ? (status == 206 ? m_resumeOffset : 0) + length.toLongLong() : -1,
                          errorText);
    }

    errorText = reply->errorString();
    qDebug() << "oku-0x1000009A:"
             << QStringLiteral("code:%1\r\n errorCode=%2\r\n errorMsg=%3\r\n url = %4")
                    .arg(status)
                    .arg(int(reply->error()))
                    .arg(errorText, url.toString());
    removeFile();
    return false;
}

// Turns the temporary file into the target, or deletes it and sets errorText. The order matters:
// flush and close, then length, then MD5, and the rename last, so the target is not replaced until
// every check has passed.
bool HttpDownload::finishFile(qint64 expectedSize, QString& errorText)
{
    // A full disk shows only when the buffered rest is written: before the rename, never after.
    const bool flushed = !m_output.isOpen() || m_output.flush();
    m_output.close();
    // Tested after close(), which can report a write error of its own.
    if (!flushed || m_output.error() != QFileDevice::NoError) {
        errorText = QStringLiteral("写入文件失败：") + m_output.errorString();
        qDebug() << "oku-0x1000009C:" << "write file error" << m_tempPath;
        removeFile();
        return false;
    }
    const qint64 size = QFileInfo(m_tempPath).size();
    if (expectedSize >= 0 && size != expectedSize) {
        errorText = QStringLiteral("文件不完整 (%1 / %2 字节)").arg(size).arg(expectedSize);
        qDebug() << "oku-0x1000009C:" << errorText;
        removeFile();
        return false;
    }
    const QString finalPath = m_targetPath;
    // Checked before the rename, so a bad body never replaces a good file.
    if (m_verify && !checkeFileMd5(m_tempPath, m_expectedMd5)) {
        QString removeError;
        const bool removed = removeUpdateFile(m_tempPath, removeError);
        qDebug() << "验证MD5失败，删除文件：" << removed;
        errorText = QStringLiteral("校验文件失败，请稍后再试！");
        return false;
    }
    if (QFileInfo(finalPath).isDir()) {
        errorText = QStringLiteral("目标路径是文件夹");
        qDebug() << "oku-0x10000093:" << errorText << finalPath;
        removeFile();
        return false;
    }
    // rename() replaces an existing target in one step.
    if (std::rename(QFile::encodeName(m_tempPath).constData(), QFile::encodeName(finalPath).constData()) != 0) {
        errorText = QStringLiteral("更改文件错误，请稍后再试！");
        removeFile();
        qDebug() << "oku-0x10000095:" << "renameError:" << m_tempPath;
        return false;
    }
    if (!QFileInfo::exists(finalPath)) {
        errorText = QStringLiteral("内部错误，请稍后再试！");
        qDebug() << "oku-0x10000096:" << "file not exitsts";
        return false;
    }
    // Set only on success, so getFileName() stays empty until a download has finished.
    m_finalPath = finalPath;
    return true;
}

// Takes each chunk as it arrives and opens the file on the first one. Errors cannot be returned
// from a slot, so they go through failWhileReceiving() to transfer().
void HttpDownload::onReadyRead()
{
    if (!m_reply)
        return;
    const int status = statusOf(m_reply);
    // Bodies of redirects and errors are not the file.
    if ((status != 200 && status != 206) || !m_receiveError.isEmpty()) {
        // Read and thrown away, so that the buffer does not fill with data nobody wants.
        m_reply->readAll();
        return;
    }
    if (m_output.fileName().isEmpty()) {
        qDebug() << "oku-0x1000009B:" << "fileName isEmpty";
        failWhileReceiving(QStringLiteral("内部错误，请稍后再试！"));
        return;
    }
    if (!m_output.isOpen()) {
        // 206 continues the kept part; a 200 answer repeats the whole file.
        const QIODevice::OpenMode mode = status == 206 ? QIODevice::Append : QIODevice::Truncate;
        if (status == 200)
            m_resumeOffset = 0;
        if (!m_output.open(QIODevice::WriteOnly | mode)) {
            qDebug() << "open file error";
            failWhileReceiving(QStringLiteral("无法打开下载文件：") + m_output.errorString());
            return;
        }
    }
    const QByteArray data = m_reply->readAll();
    m_received += data.size();
    // The kept part counts too, and the test comes before the write: with a limit of 1000 and 400
    // kept, 600 new bytes pass and the 601st ends the download unwritten.
    if (m_resumeOffset + m_received > m_maxBytes) {
        failWhileReceiving(QStringLiteral("文件过大"));
        return;
    }
    if (m_output.write(data) != data.size()) {
        qDebug() << "oku-0x1000009C:" << "write file error";
        failWhileReceiving(QStringLiteral("写入文件失败：") + m_output.errorString());
    }
}

// The text is stored before abort(), because abort() emits finished() at once and a further
// onReadyRead() must already see the failure.
void HttpDownload::failWhileReceiving(const QString& text)
{
    m_receiveError = text;
    m_output.close();
    if (m_reply)
        m_reply->abort();
}

void HttpDownload::onProgress(qint64 received, qint64 total)
{
    // Falls back to the HEAD size when the GET gives no total. If HEAD told nothing either, totals
    // below 10000 are not reported: 9999 stays silent, 10000 is signalled.
    const qint64 used = total > 0 ? total : m_announcedSize;
    if (m_announcedSize > 0 || used >= 10000)
        emit sigDownloadProgress(received, used);
}

void HttpDownload::stopDownload()
{
    if (!m_running)
        return;
    m_stop = true;
    // Queued, so quit() runs in the loop's own thread and, if the loop has not started yet, waits
    // until it does. m_stop is set before it, so the woken transfer() finds the request.
    QMetaObject::invokeMethod(&m_loop, &QEventLoop::quit, Qt::QueuedConnection);
}

void HttpDownload::removeFile()
{
    m_output.close();
    if (QFileInfo::exists(m_tempPath)) {
        QString ignored;
        removeUpdateFile(m_tempPath, ignored);
    }
}

bool HttpDownload::removeUpdateFile(const QString& path, QString& errorText)
{
    QFile file(path);
    if (file.remove())
        return true;
    errorText = file.errorString();
    qDebug() << "HttpDownload文件删除失败:" << path << "   errorString:" << errorText
             << " FileError:" << int(file.error());
    return false;
}

// Feeds the file to the hash through the device, so a large download is not loaded into memory
// whole. Both digests are compared in upper case; a file that cannot be opened counts as a
// mismatch.
bool HttpDownload::checkeFileMd5(const QString& filePath, const QString& md5)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug() << "文件错误，请重新下载！";
        return false;
    }
    QCryptographicHash hash(QCryptographicHash::Md5);
    hash.addData(&file);
    const QString digest = QString::fromLatin1(hash.result().toHex().toUpper());
    if (digest == md5.toUpper())
        return true;
    qDebug() << "oku-0x10000098:" << "MD5 Error" << QStringLiteral("fileMd5=%1; serverMd5=%2").arg(digest, md5);
    return false;
}
