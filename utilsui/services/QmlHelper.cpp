/*
 * Gives QML one object for desktop chores, most of them thin calls into Qt or a neighbouring
 * service that keep no state. Two jobs are asynchronous. The update check copies its settings on
 * the calling thread, runs on a pool thread, downloads to a temporary file, parses it and reports
 * through signals; the rating form is posted through the helper's network manager and its outcome
 * is only logged. m_downloadLock guards m_download and m_closing, which the check shares with the
 * destructor, so the helper can end in the middle of a download.
 */
#include "services/QmlHelper.h"

#include "services/DesktopReveal.h"
#include "services/DeviceInfo.h"
#include "services/EditorLauncher.h"
#include "services/HttpDownload.h"
#include "services/OkuSettings.h"
#include "services/PublicFunc.h"
#include "services/UpdateInfo.h"
#include "services/UserRateForm.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QMessageAuthenticationCode>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSaveFile>
#include <QScreen>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>
#include <QtDebug>

#include <csignal>

// Set by the constructor, whoever creates the object, so C++ callers of instance() and QML meet
// the same helper.
QmlHelper* QmlHelper::s_instance = nullptr;

namespace {
const QRect kFallbackGeometry(0, 0, 1920, 1080);
// The update-information file is small; anything larger is not one.
const qint64 kUpdateFileMaxBytes = 1024 * 1024;

// The host test matters: text such as "https:" has the right scheme but names no server.
bool isHttps(const QUrl& url)
{
    return url.isValid() && url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0
        && !url.host().isEmpty();
}
} // namespace

QmlHelper::QmlHelper(QObject* parent)
    : QObject(parent)
    , m_network(new QNetworkAccessManager(this))
{
    s_instance = this;
}

QmlHelper::~QmlHelper()
{
    // A running check is stopped rather than waited for, and its result signal must not reach
    // a destroyed object.
    while (!m_updateCheck.isFinished()) {
        {
            // The flag covers a check that has not registered its download yet: it sees m_closing
            // at registration and returns. The lock is released before the sleep, because the
            // worker needs it to finish.
            QMutexLocker locker(&m_downloadLock);
            m_closing = true;
            if (m_download)
                m_download->stopDownload();
        }
        QThread::msleep(10);
    }
    // A helper constructed later has taken over the pointer, and it must stay reachable.
    if (s_instance == this)
        s_instance = nullptr;
}

QmlHelper* QmlHelper::instance()
{
    // The result of new is not kept because the constructor stores the object in s_instance.
    if (!s_instance)
        new QmlHelper();
    return s_instance;
}

QObject* QmlHelper::qmlInstance(QQmlEngine*, QJSEngine*)
{
    return instance();
}

QScreen* QmlHelper::getScreen(int index)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    // An index from QML can be negative or outlive an unplugged screen, so out of range gives null
    // and the callers choose their own fallback.
    return index >= 0 && index < screens.size() ? screens.at(index) : nullptr;
}

QString QmlHelper::applicationDirPath() const
{
    return QCoreApplication::applicationDirPath();
}

double QmlHelper::getScreenRefreshRate(int screenIndex) const
{
    const QScreen* screen = getScreen(screenIndex);
    return screen ? screen->refreshRate() : 60.0;
}

QPointF QmlHelper::mapToGlobalQt5(QQuickItem* item, double localX, double localY) const
{
    const QPointF local(localX, localY);
    if (!item || !item->window())
        return local;
    // Scene coordinates start at the window's client area, so adding that area's screen position
    // gives the global point. A point at scene (45, 35) in a window at (100, 200) becomes (145,
    // 235). Without a window the local point comes back unchanged.
    return item->mapToScene(local) + QPointF(item->window()->geometry().topLeft());
}

namespace {
// Falls back in two steps: the primary screen when none is given, then a fixed rectangle when
// there is no screen at all, so callers get a usable size in each case.
QRect availableOrFallback(const QScreen* screen)
{
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : kFallbackGeometry;
}
} // namespace

QRect QmlHelper::getScreenAvailableGeometry(int screenIndex) const
{
    return availableOrFallback(getScreen(screenIndex));
}

QRect QmlHelper::getWindowScreenAvailableGeometry(QQuickWindow* window) const
{
    return availableOrFallback(window ? window->screen() : nullptr);
}

QString QmlHelper::formatSizeStr(qint64 i64Size, int inum) const
{
    return PublicFunc::formatSizeStr(i64Size, inum);
}

bool QmlHelper::openFolderAndSelectFile(const QString& filePath) const
{
    if (filePath.isEmpty())
        return false;
    return DesktopReveal::revealFile(QDir::toNativeSeparators(filePath));
}

QString QmlHelper::urlEncode(const QString& strPath) const
{
    // Slashes are encoded too: "a/b c" becomes "a%2Fb%20c". This suits a single URL component, not
    // a whole address.
    return QString::fromLatin1(QUrl::toPercentEncoding(strPath));
}

QString QmlHelper::urlDecode(const QString& strPath) const
{
    // A plus sign stays a plus; only percent sequences are decoded.
    return QUrl::fromPercentEncoding(strPath.toUtf8());
}

QString QmlHelper::pathToFileUrl(const QString& path) const
{
    return path.isEmpty() ? QString() : QUrl::fromLocalFile(path).toString();
}

bool QmlHelper::isDirectory(const QString& path) const
{
    return QFileInfo(path).isDir();
}

QString QmlHelper::getExtension(const QString& path) const
{
    // The part after the last dot, while getBaseName stops at the first: "take.01.mp4" gives "mp4"
    // here and "take" there.
    return QFileInfo(path).suffix();
}

void QmlHelper::openDir(const QString& path) const
{
    qDebug() << "open dir:" << path;
    DesktopReveal::openFolder(path);
}

QString QmlHelper::getPathDir(const QString& path) const
{
    // A bare file name gives ".", not an empty string.
    return QFileInfo(path).path();
}

QString QmlHelper::userCacheFolder() const
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    return !folder.isEmpty() && QDir().mkpath(folder) ? folder : QString();
}

QString QmlHelper::getBaseName(const QString& path) const
{
    return QFileInfo(path).baseName();
}

QString QmlHelper::getFileName(const QString& path) const
{
    return QFileInfo(path).fileName();
}

void QmlHelper::locationFile(const QString& strFilePath) const
{
    // A file that is gone cannot be selected, so the folder that held it is opened instead.
    if (QFile::exists(strFilePath))
        DesktopReveal::revealFile(strFilePath);
    else
        openDir(QFileInfo(strFilePath).path());
}

// An empty result means success; anything else is the error text.
QString QmlHelper::copyFile(const QString& strSrcPath, const QString& strDstPath) const
{
    const QFileInfo source(strSrcPath);
    if (!source.isFile())
        return QStringLiteral("copy error: src file no exist.");
    const QFileInfo destination(strDstPath);
    // Canonical paths see through links, so a file copied onto itself under another name counts as
    // done.
    if (destination.exists() && destination.canonicalFilePath() == source.canonicalFilePath())
        return {};
    // Written beside the destination and renamed over it, so a failure keeps the old file.
    QFile in(strSrcPath);
    if (!in.open(QIODevice::ReadOnly))
        return QStringLiteral("copy error:") + in.errorString();
    QSaveFile out(strDstPath);
    if (!out.open(QIODevice::WriteOnly))
        return QStringLiteral("copy error:") + out.errorString();
    // Reads at most 1 MiB at a time, so memory use does not grow with the file; 2.5 MiB takes
    // three full or partial chunks.
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(1 << 20);
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
            return QStringLiteral("copy error:") + in.errorString();
        if (out.write(chunk) != chunk.size())
            return QStringLiteral("copy error:") + out.errorString();
    }
    // Only commit puts the new content in place. Each earlier return lets QSaveFile discard its
    // temporary file.
    if (!out.commit())
        return QStringLiteral("copy error:") + out.errorString();
    return {};
}

QString QmlHelper::hmacSha1(const QString& key, const QString& data, bool hexOutput) const
{
    // Key and data are both hashed as UTF-8. The 20-byte result is 40 lowercase hex digits, or 28
    // characters in Base64.
    const QByteArray mac =
        QMessageAuthenticationCode::hash(data.toUtf8(), key.toUtf8(), QCryptographicHash::Sha1);
    if (mac.isEmpty())
        return {};
    return QString::fromLatin1(hexOutput ? mac.toHex() : mac.toBase64());
}

QString QmlHelper::sha1(const QString& data) const
{
    return QString::fromLatin1(QCryptographicHash::hash(data.toUtf8(), QCryptographicHash::Sha1).toHex());
}

QString QmlHelper::md5(const QString& data) const
{
    return PublicFunc::getMd5Hash(data);
}

QSize QmlHelper::getImageSize(const QString& filePath) const
{
    // Asks the reader for the size without decoding the picture; the size is invalid when it
    // cannot be determined.
    return QImageReader(filePath).size();
}

qint64 QmlHelper::getFileSize(const QString& filePath) const
{
    // A missing file gives 0, the same as an empty one.
    return QFileInfo(filePath).size();
}

void QmlHelper::crash(int)
{
    // A deliberate crash is a developer's tool for the crash reporter.
    if (!OkuSettings::instance()->ysoDebug()) {
        qWarning() << "[QmlHelper] crash ignored outside debug mode";
        return;
    }
    // Raised from the event loop, after the QML call that asked for it has returned.
    QTimer::singleShot(0, [] { std::raise(SIGSEGV); });
}

bool QmlHelper::launchEditor(const QString& projectPath, const QString& serverUrl)
{
    return EditorLauncher::launchEditor(projectPath, serverUrl, OkuSettings::instance()->ysoDebug());
}

bool QmlHelper::isProjectEditing(const QString& projectPath) const
{
    return EditorLauncher::isProjectEditing(projectPath);
}

QVariantMap QmlHelper::getDeviceInfo() const
{
    return DeviceInfo::device();
}

QVariantMap QmlHelper::getScreenInfo() const
{
    return DeviceInfo::screens();
}

QVariantMap QmlHelper::getMicrophoneInfo() const
{
    return DeviceInfo::microphones();
}

QVariantMap QmlHelper::getCameraInfo() const
{
    return DeviceInfo::cameras();
}

QString QmlHelper::updateServerKey()
{
    return QStringLiteral("Network/updateServer");
}

QString QmlHelper::makerSiteKey()
{
    return QStringLiteral("Network/makerSite");
}

QString QmlHelper::makerSiteUrl(const QString& path) const
{
    QString base = OkuSettings::instance()->value(makerSiteKey()).toString().trimmed();
    // Trailing slashes are dropped because the path is appended as it stands and is expected to
    // bring its own leading slash.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    if (!isHttps(QUrl(base)))
        return {};
    return base + path;
}

QString QmlHelper::statisticsServerKey()
{
    return QStringLiteral("Network/statisticsServer");
}

QString QmlHelper::statisticsProductIdKey()
{
    return QStringLiteral("Network/statisticsProductId");
}

void QmlHelper::checkUpdate()
{
    // A call during a running check is dropped; the listeners get that check's result.
    if (m_updateCheck.isRunning())
        return;
    // The settings are read here and captured by value, so the pool thread works on its own copies
    // and never touches OkuSettings.
    OkuSettings* settings = OkuSettings::instance();
    const QString version = QCoreApplication::applicationVersion();
    const QString languageName = settings->currentLanguageName();
    const QString oemId = settings->oemVersion();
    const QString server = settings->value(updateServerKey()).toString().trimmed();
    m_updateCheck = QtConcurrent::run(QThreadPool::globalInstance(), [=, this] {
        implCheckUpdate(version, languageName, oemId, server);
    });
}

void QmlHelper::waitForUpdateCheck()
{
    // Waits without cancelling, unlike the destructor, and returns at once when no check was
    // started.
    m_updateCheck.waitForFinished();
}

// Runs on a pool thread, so its signals are emitted there and reach receivers on other threads
// through queued connections by default. A check that runs to its end emits checkUpdateResult
// once: filled for a newer version, empty otherwise. A failure adds checkUpdateFailed after the
// empty result. A check that finds m_closing set returns without a signal.
void QmlHelper::implCheckUpdate(const QString& version, const QString& languageName,
                                const QString& oemId, const QString& server)
{
    const auto noUpdate = [this] { emit checkUpdateResult(QString(), QString(), QString(), false); };
    const auto failed = [this, noUpdate](const QString& error) {
        qWarning() << "[QmlHelper] Update check failed:" << error;
        noUpdate();
        emit checkUpdateFailed(error);
    };
    QString base = server;
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    if (!isHttps(QUrl(base))) {
        failed(QStringLiteral("no https update address set"));
        return;
    }
    const QString address = base + QStringLiteral("/update/recorder.ini");
    const QString downloadPage = base + QStringLiteral("/download/korvanta-update.html");
    // Per user and per process, so no other user or process shares the file.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    const QString temporary = folder + QStringLiteral("/update.%1.tmp.ini").arg(QCoreApplication::applicationPid());

    UpdateInfo info;
    {
        // The inner scope destroys the download before the temporary file is parsed.
        HttpDownload download(temporary, QString(), false);
        download.setMaxBytes(kUpdateFileMaxBytes);
        {
            // Testing m_closing and publishing the pointer under one lock leaves no gap: either
            // the destructor finds the download to stop, or this thread finds the flag.
            QMutexLocker locker(&m_downloadLock);
            if (m_closing)
                return;
            m_download = &download;
        }
        QString errorText;
        // The lock is not held during the transfer, since the destructor must take it to stop the
        // download.
        const bool ok = download.startDownload(address, errorText);
        {
            QMutexLocker locker(&m_downloadLock);
            // Cleared while the object is still alive; otherwise the destructor could call
            // stopDownload on a download that has left its scope.
            m_download = nullptr;
            if (m_closing) {
                download.removeFile();
                QFile::remove(temporary);
                return;
            }
        }
        if (!ok) {
            // A stopped download keeps its part for a resume; a check has no use for it.
            download.removeFile();
            failed(errorText);
            return;
        }
    }
    info = UpdateInfo::fromFile(temporary, languageName, oemId, downloadPage);
    // The values are already copied into info, so the file can go before they are judged.
    QFile::remove(temporary);
    // A file that could not be read or is in another format also ends here, because parsing it
    // yields an empty version rather than an error.
    if (info.version.trimmed().isEmpty()) {
        failed(QStringLiteral("no version in the update information"));
        return;
    }

    if (!UpdateInfo::isNewer(info.version, version)) {
        noUpdate();
        return;
    }
    // Only an https page is offered to be opened.
    if (!isHttps(QUrl(info.url)))
        info.url = downloadPage;
    emit checkUpdateResult(info.version.trimmed(), info.content, info.url, info.important);
}

void QmlHelper::sendUserRate(int rate, const QString& text, const QString& mail, const QString& userId)
{
    OkuSettings* settings = OkuSettings::instance();
    const QUrl address = UserRateForm::address(settings->value(statisticsServerKey()).toString(),
                                               settings->value(statisticsProductIdKey()).toString());
    // An unset server gives an invalid address, which is reported apart from one that is set but
    // not https.
    if (!address.isValid() || address.host().isEmpty()) {
        qWarning() << "[sendUserRate] failed, error:" << QStringLiteral("no statistics address set");
        return;
    }
    // The form carries the user id and the feedback (an e-mail address, maybe): never in the clear.
    if (!isHttps(address)) {
        // The query and any user name or password are cut from the address before it is logged.
        qWarning().noquote() << "[sendUserRate] failed, error: not an https address:"
                             << address.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo);
        return;
    }
    QNetworkRequest request(address);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    QNetworkReply* reply = m_network->post(
        request, UserRateForm::body(rate, text, mail, userId, QCoreApplication::applicationVersion()));
    // With the helper as context, the handler is disconnected when the helper goes. The reply
    // belongs to m_network and is deleted with it in that case.
    connect(reply, &QNetworkReply::finished, this, [reply] {
        if (reply->error() != QNetworkReply::NoError) {
            qWarning() << "[sendUserRate] failed, error:" << reply->errorString();
        } else {
            // The size only: the body is the service's and need not land in the log.
            qDebug() << "[sendUserRate] success, response:" << reply->readAll().size() << "bytes";
        }
        // The reply is still emitting its signal here, so it is deleted later from the event loop.
        reply->deleteLater();
    });
}
