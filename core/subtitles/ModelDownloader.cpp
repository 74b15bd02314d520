#include "subtitles/ModelDownloader.h"

#include <QDebug>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkRequest>

#include <filesystem>
#include <system_error>

ModelDownloader::ModelDownloader(QObject* parent)
    : QObject(parent)
{
}

ModelDownloader::~ModelDownloader()
{
    cancel();
}

void ModelDownloader::start(const QUrl& url, const QString& targetPath, const QByteArray& expectedSha256)
{
    cancel();
    m_targetPath = targetPath;
    m_expectedSha256 = expectedSha256.toLower();
    m_received = 0;
    m_writeFailed = false;
    m_hash.reset();

    if (url.scheme() != QLatin1String("https") || !url.isValid()) {
        fail(QStringLiteral("模型下载失败: %1").arg(QStringLiteral("只允许 HTTPS 下载地址: %1").arg(url.toString())));
        return;
    }
    if (m_expectedSha256.isEmpty()) {
        fail(QStringLiteral("模型下载失败: %1").arg(QStringLiteral("没有该模型文件的校验和")));
        return;
    }
    const QString partial = partialPath(targetPath);
    m_file = std::make_unique<QFile>(partial);
    if (!m_file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        m_file.reset();
        fail(QStringLiteral("无法创建临时下载文件: %1").arg(partial));
        return;
    }
    if (!m_manager)
        m_manager = new QNetworkAccessManager(this);

    qDebug().noquote() << "开始下载模型:" << url.toString();
    QNetworkRequest request(url);
    // Redirects are followed, but never from HTTPS to plain HTTP.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(m_stallTimeoutMs);
    m_reply = m_manager->get(request);
    connect(m_reply, &QNetworkReply::downloadProgress, this, &ModelDownloader::progress);
    connect(m_reply, &QNetworkReply::readyRead, this, &ModelDownloader::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &ModelDownloader::onFinished);
}

void ModelDownloader::cancel()
{
    if (m_reply) {
        QNetworkReply* reply = m_reply;
        m_reply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    if (m_file) {
        m_file->close();
        m_file->remove();
        m_file.reset();
    }
}

void ModelDownloader::fail(const QString& error)
{
    cancel();
    emit failed(error);
}

void ModelDownloader::onReadyRead()
{
    if (!m_reply || !m_file || m_writeFailed)
        return;
    const QByteArray data = m_reply->readAll();
    if (m_file->write(data) != data.size()) {
        // Reported when the transfer ends; the rest is not read.
        m_writeFailed = true;
        m_reply->abort();
        return;
    }
    m_hash.addData(data);
    m_received += data.size();
}

QString ModelDownloader::finishFile()
{
    if (m_writeFailed || !m_file->flush())
        return QStringLiteral("写入临时文件失败: %1").arg(m_file->errorString());
    m_file->close();
    if (m_file->error() != QFileDevice::NoError)
        return QStringLiteral("写入临时文件失败: %1").arg(m_file->errorString());
    const QVariant announced = m_reply->header(QNetworkRequest::ContentLengthHeader);
    if (announced.isValid() && announced.toLongLong() != m_received)
        return QStringLiteral("文件不完整 (%1 / %2 字节)").arg(m_received).arg(announced.toLongLong());
    if (m_hash.result().toHex() != m_expectedSha256)
        return QStringLiteral("文件校验失败 (SHA-256 不符)");
    return {};
}

void ModelDownloader::onFinished()
{
    if (!m_reply)
        return;
    if (m_writeFailed) {
        fail(QStringLiteral("模型下载失败: %1").arg(QStringLiteral("写入临时文件失败: %1").arg(m_file->errorString())));
        return;
    }
    if (m_reply->error() != QNetworkReply::NoError) {
        fail(QStringLiteral("模型下载失败: %1").arg(m_reply->errorString()));
        return;
    }
    onReadyRead();
    const QString problem = finishFile();
    if (!problem.isEmpty()) {
        fail(QStringLiteral("模型下载失败: %1").arg(problem));
        return;
    }
    // Replaces an older file in one step.
    const QString partial = m_file->fileName();
    std::error_code error;
    std::filesystem::rename(QFile::encodeName(partial).toStdString(),
                            QFile::encodeName(m_targetPath).toStdString(), error);
    if (error) {
        fail(QStringLiteral("无法重命名下载文件: %1 -> %2").arg(partial, m_targetPath));
        return;
    }
    m_file.reset();
    QNetworkReply* reply = m_reply;
    m_reply = nullptr;
    reply->disconnect(this);
    reply->deleteLater();
    qDebug().noquote() << "模型下载完成:" << m_targetPath;
    emit finished(m_targetPath);
}
