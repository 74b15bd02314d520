#pragma once

#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

// Records the usage events that QML sends, in order.
class InfoEventRecorder : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE void sendInfo(const QString& window, const QString& activity,
                              const QVariantMap& attributes = {}, const QString& source = {});
    Q_INVOKABLE void sendInfoEx(const QString& window, const QString& activity,
                                const QVariantMap& attributes = {}, const QString& source = {});
    // Each event as {kind: "info" or "ex", window, activity, attributes}.
    Q_INVOKABLE QVariantList events() const { return m_events; }
    Q_INVOKABLE void clear() { m_events.clear(); }

private:
    QVariantList m_events;
};

// What the window tests need beyond QML.
class WindowsTestHost : public QObject
{
    Q_OBJECT
public:
    explicit WindowsTestHost(QObject* parent = nullptr);
    ~WindowsTestHost() override;
    InfoEventRecorder* infoEvents() const { return m_events; }

    // Runs a program of the test build to its end; its exit code, or -1.
    Q_INVOKABLE int run(const QString& program, const QStringList& arguments) const;
    // Starts a program of the test build and leaves it running; its process id, or 0.
    Q_INVOKABLE qint64 start(const QString& program, const QStringList& arguments);
    Q_INVOKABLE void stopStarted();
    Q_INVOKABLE QString helperPath(const QString& program) const;
    Q_INVOKABLE QString settingsFile() const;
    // A key of the shared settings file as it is on disk now; undefined when absent.
    Q_INVOKABLE QVariant storedSetting(const QString& key) const;
    // Writes what this process' settings hold back for the file now (QSettings objects of one
    // file share their pending changes), as its event loop would a moment later.
    Q_INVOKABLE void flushSettings() const;
    // The same of the second settings file (the language's).
    Q_INVOKABLE QVariant storedOkuSetting(const QString& key) const;
    Q_INVOKABLE bool copyFile(const QString& from, const QString& to) const;
    Q_INVOKABLE QString tempPath(const QString& relative) const;
    Q_INVOKABLE bool makePath(const QString& path) const;
    Q_INVOKABLE bool writeFile(const QString& path, const QString& text) const;
    Q_INVOKABLE QString readFile(const QString& path) const;
    Q_INVOKABLE bool exists(const QString& path) const;
    Q_INVOKABLE bool removePath(const QString& path) const;
    Q_INVOKABLE QString resourcesFolder() const;
    Q_INVOKABLE QString environment(const QString& name) const;
    Q_INVOKABLE void setEnvironment(const QString& name, const QString& value) const;
    // The screens' logical rectangles, so tests can place windows on the second monitor.
    Q_INVOKABLE QVariantList screenRects() const;
    // From now on, addresses of these schemes that the process asks the desktop to open are
    // recorded here instead.
    Q_INVOKABLE void recordOpenedUrls(const QStringList& schemes);
    Q_INVOKABLE QStringList openedUrls() const { return m_openedUrls; }
    Q_INVOKABLE void clearOpenedUrls() { m_openedUrls.clear(); }
    // A picture of one colour, for thumbnails.
    Q_INVOKABLE bool writeImage(const QString& path, int width, int height, const QString& color) const;

    // Serves this update information over loopback https and makes it the update address;
    // the answer may be spread over the given time.
    Q_INVOKABLE QString serveUpdate(const QString& information, int spreadMs = 0);
    // The update address then points at a port where nothing listens.
    Q_INVOKABLE void stopUpdateServer();

public slots:
    void openUrl(const QUrl& url) { m_openedUrls.append(url.toString()); }

private:
    InfoEventRecorder* m_events;
    QList<class QProcess*> m_started;
    QStringList m_openedUrls;
    QStringList m_recordedSchemes;
    class LoopbackHttpServer* m_updateServer = nullptr;
};
