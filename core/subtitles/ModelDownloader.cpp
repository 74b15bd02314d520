/*
 * Moves the body from the network reply to the sink in pieces and lets signals drive each step.
 * onReadyRead is the pump: the reply's readyRead, the sink's written and onFinished all call it,
 * so it goes on emptying the reply after the network has ended. Once the reply is done and empty
 * it asks the sink to finish, and onWritten then checks the result and renames the file. m_reply
 * is non-null while a download runs; success and failure both clear it before they emit, so a
 * receiver may call start() again.
 */
#include "subtitles/ModelDownloader.h"

#include "subtitles/ModelFileSink.h"

#include <QDebug>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkRequest>

#include <filesystem>
#include <system_error>

namespace {
// What the reply holds before the socket waits, and what waits for the disk at most.
constexpr qint64 kReadBufferBytes = 1024 * 1024;
// Tested before a piece is added, so the queue can pass it by just under one piece: 8 MiB plus 256
// KiB at most.
constexpr qint64 kMaxPendingBytes = 8 * 1024 * 1024;
constexpr qint64 kPieceBytes = 256 * 1024;
} // namespace

ModelDownloader::ModelDownloader(QObject* parent)
    : QObject(parent)
{
}

ModelDownloader::~ModelDownloader()
{
    cancel();
}

void ModelDownloader::start(const QUrl& url, const QString& targetPath, const QByteArray& expectedSha256,
                            qint64 maxBytes)
{
    cancel();
    m_targetPath = targetPath;
    m_expectedSha256 = expectedSha256.toLower();
    m_maxBytes = maxBytes;
    m_received = 0;
    m_announced = -1;
    m_replyDone = false;
    m_finishing = false;

    if (url.scheme() != QLatin1String("https") || !url.isValid()) {
        fail(QStringLiteral("模型下载失败: %1").arg(QStringLiteral("只允许 HTTPS 下载地址: %1").arg(url.toString())));
        return;
    }
    if (m_expectedSha256.isEmpty()) {
        fail(QStringLiteral("模型下载失败: %1").arg(QStringLiteral("没有该模型文件的校验和")));
        return;
    }
    const QString partial = partialPath(targetPath);
    m_sink = std::make_unique<ModelFileSink>(partial);
    if (!m_sink->open()) {
        m_sink.reset();
        fail(QStringLiteral("无法创建临时下载文件: %1").arg(partial));
        return;
    }
    // Both are emitted on the sink's thread and so arrive here as queued calls; onWritten can then
    // destroy the sink, whose destructor waits for that thread, without a deadlock.
    connect(m_sink.get(), &ModelFileSink::written, this, &ModelDownloader::onReadyRead);
    connect(m_sink.get(), &ModelFileSink::finished, this, &ModelDownloader::onWritten);
    if (!m_manager)
        m_manager = new QNetworkAccessManager(this);

    qDebug().noquote() << "开始下载模型:" << url.toString();
    QNetworkRequest request(url);
    // Redirects are followed, but never from HTTPS to plain HTTP.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(m_stallTimeoutMs);
    m_reply = m_manager->get(request);
    m_reply->setReadBufferSize(kReadBufferBytes);
    connect(m_reply, &QNetworkReply::downloadProgress, this, &ModelDownloader::progress);
    connect(m_reply, &QNetworkReply::readyRead, this, &ModelDownloader::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &ModelDownloader::onFinished);
}

void ModelDownloader::cancel()
{
    if (m_reply) {
        QNetworkReply* reply = m_reply;
        m_reply = nullptr;
        // abort() emits finished() at once, which must not be reported as a failure, so the
        // signals are cut first. The deletion is deferred because this may run inside a slot the
        // reply called.
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    // Stops the writing thread and removes the partial file.
    m_sink.reset();
}

void ModelDownloader::fail(const QString& error)
{
    cancel();
    emit failed(error);
}

void ModelDownloader::onReadyRead()
{
    if (!m_reply || !m_sink || m_finishing)
        return;
    // Held back while the disk is behind: the reply's bounded buffer then holds the socket.
    while (m_reply->bytesAvailable() > 0 && m_sink->pending() < kMaxPendingBytes) {
        const QByteArray data = m_reply->read(kPieceBytes);
        m_received += data.size();
        if (m_received > m_maxBytes) {
            fail(QStringLiteral("模型下载失败: %1").arg(QStringLiteral("文件过大 (超过 %1 字节)").arg(m_maxBytes)));
            return;
        }
        m_sink->append(data);
    }
    // Bytes can be left after the reply's end when the loop stopped for the disk; the next
    // written() comes back for them. m_finishing keeps finish() to one call.
    if (m_replyDone && m_reply->bytesAvailable() == 0) {
        m_finishing = true;
        m_sink->finish();
    }
}

void ModelDownloader::onFinished()
{
    if (!m_reply)
        return;
    if (m_reply->error() != QNetworkReply::NoError) {
        fail(QStringLiteral("模型下载失败: %1").arg(m_reply->errorString()));
        return;
    }
    const QVariant announced = m_reply->header(QNetworkRequest::ContentLengthHeader);
    m_announced = announced.isValid() ? announced.toLongLong() : -1;
    m_replyDone = true;
    // No further readyRead is due, so the rest, or an empty body, needs this call to reach
    // finish().
    onReadyRead();
}

void ModelDownloader::onWritten(const QString& error, const QByteArray& sha256)
{
    if (!m_reply || !m_sink)
        return;
    QString problem;
    // A failed write leaves bytes out of the digest too, so it is tested first to name the real
    // cause.
    if (!error.isEmpty())
        problem = QStringLiteral("写入临时文件失败: %1").arg(error);
    else if (m_announced >= 0 && m_announced != m_received)
        problem = QStringLiteral("文件不完整 (%1 / %2 字节)").arg(m_received).arg(m_announced);
    else if (sha256 != m_expectedSha256)
        problem = QStringLiteral("文件校验失败 (SHA-256 不符)");
    if (!problem.isEmpty()) {
        fail(QStringLiteral("模型下载失败: %1").arg(problem));
        return;
    }
    // Replaces an older file in one step.
    const QString partial = m_sink->path();
    std::error_code renameError;
    std::filesystem::rename(QFile::encodeName(partial).toStdString(),
                            QFile::encodeName(m_targetPath).toStdString(), renameError);
    if (renameError) {
        fail(QStringLiteral("无法重命名下载文件: %1 -> %2").arg(partial, m_targetPath));
        return;
    }
    // The sink's destructor removes the partial path, so it may go only after the rename, when
    // nothing is left there.
    m_sink.reset();
    QNetworkReply* reply = m_reply;
    m_reply = nullptr;
    reply->disconnect(this);
    reply->deleteLater();
    qDebug().noquote() << "模型下载完成:" << m_targetPath;
    emit finished(m_targetPath);
}
