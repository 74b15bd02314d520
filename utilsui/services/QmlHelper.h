#pragma once

#include <QFuture>
#include <QMutex>
#include <QObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class HttpDownload;
class QJSEngine;
class QNetworkAccessManager;
class QQmlEngine;
class QScreen;

// The QML singleton of desktop helpers: paths, screens, files, revealing files, the editor
// launch and project probe, device information, the update check and the rating form.
class QmlHelper : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit QmlHelper(QObject* parent = nullptr);
    ~QmlHelper() override;

    static QmlHelper* instance();
    static QObject* qmlInstance(QQmlEngine* engine, QJSEngine* scriptEngine);
    static QScreen* getScreen(int index);

    Q_INVOKABLE QString applicationDirPath() const;
    Q_INVOKABLE double getScreenRefreshRate(int screenIndex) const;
    Q_INVOKABLE QPointF mapToGlobalQt5(QQuickItem* item, double localX, double localY) const;
    Q_INVOKABLE QRect getScreenAvailableGeometry(int screenIndex) const;
    Q_INVOKABLE QRect getWindowScreenAvailableGeometry(QQuickWindow* window) const;
    Q_INVOKABLE QString formatSizeStr(qint64 i64Size, int inum = 2) const;
    Q_INVOKABLE bool openFolderAndSelectFile(const QString& filePath) const;
    Q_INVOKABLE QString urlEncode(const QString& strPath) const;
    Q_INVOKABLE QString urlDecode(const QString& strPath) const;
    Q_INVOKABLE QString pathToFileUrl(const QString& path) const;
    Q_INVOKABLE bool isDirectory(const QString& path) const;
    Q_INVOKABLE QString getExtension(const QString& path) const;
    Q_INVOKABLE void openDir(const QString& path = QString()) const;
    Q_INVOKABLE QString getPathDir(const QString& path) const;
    // This user's own cache folder, made when missing; empty when it cannot be made.
    Q_INVOKABLE QString userCacheFolder() const;
    Q_INVOKABLE QString getBaseName(const QString& path) const;
    Q_INVOKABLE QString getFileName(const QString& path) const;
    Q_INVOKABLE void locationFile(const QString& strFilePath) const;
    Q_INVOKABLE QString copyFile(const QString& strSrcPath, const QString& strDstPath) const;
    Q_INVOKABLE QString hmacSha1(const QString& key, const QString& data, bool hexOutput = true) const;
    Q_INVOKABLE QString sha1(const QString& data) const;
    Q_INVOKABLE QString md5(const QString& data) const;
    Q_INVOKABLE QSize getImageSize(const QString& filePath) const;
    Q_INVOKABLE qint64 getFileSize(const QString& filePath) const;
    Q_INVOKABLE void crash(int p);

    Q_INVOKABLE bool launchEditor(const QString& projectPath,
                                  const QString& serverUrl = QStringLiteral("local:recordservice"));
    Q_INVOKABLE bool isProjectEditing(const QString& projectPath) const;

    Q_INVOKABLE QVariantMap getDeviceInfo() const;
    Q_INVOKABLE QVariantMap getScreenInfo() const;
    Q_INVOKABLE QVariantMap getMicrophoneInfo() const;
    Q_INVOKABLE QVariantMap getCameraInfo() const;

    Q_INVOKABLE void checkUpdate();
    // The maker's site followed by the path, for the product page and the online guide; empty
    // while no https address of the site is set.
    Q_INVOKABLE QString makerSiteUrl(const QString& path) const;
    Q_INVOKABLE void sendUserRate(int rate, const QString& text, const QString& mail,
                                  const QString& userId);

    // The settings keys of the service addresses; all empty unless set.
    static QString updateServerKey();     // "Network/updateServer", an https base address
    static QString makerSiteKey();        // "Network/makerSite", an https base address
    static QString statisticsServerKey(); // "Network/statisticsServer"
    static QString statisticsProductIdKey(); // "Network/statisticsProductId"
    // Waits for a running update check (tests and shutdown).
    void waitForUpdateCheck();

signals:
    void checkUpdateResult(QString newVersion, QString newContent, QString newUrl, bool important);
    // Right after the empty result of a check that failed, for listeners that must tell a
    // failure from "no newer version".
    void checkUpdateFailed(QString error);

private:
    void implCheckUpdate(const QString& version, const QString& languageName, const QString& oemId,
                         const QString& server);

    QFuture<void> m_updateCheck;
    // The running check's download, so that the helper's end can stop it.
    QMutex m_downloadLock;
    HttpDownload* m_download = nullptr;
    bool m_closing = false;
    QNetworkAccessManager* m_network = nullptr;
    static QmlHelper* s_instance;
};
