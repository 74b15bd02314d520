/*
 * Backs QML window tests with processes, files, settings, environment variables and a local update
 * server, and records what the code under test sends out. Usage events and opened addresses are
 * appended to lists that a test reads and clears. Started programs stay in a list until they are
 * stopped, at the latest in the destructor. The update server is created on first use and found by
 * the application through an address stored in the settings. Most file and process helpers block
 * and report failure by their return value.
 */
#include "WindowsTestHost.h"

#include "services/OkuSettings.h"
#include "services/PublicFunc.h"
#include "services/QmlHelper.h"

#include "LoopbackHttpServer.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <QSettings>

// The source argument is dropped, so a test can't check it through events().
void InfoEventRecorder::sendInfo(const QString& window, const QString& activity,
                                 const QVariantMap& attributes, const QString&)
{
    m_events.append(QVariantMap{{"kind", "info"}, {"window", window}, {"activity", activity},
                                {"attributes", attributes}});
}

void InfoEventRecorder::sendInfoEx(const QString& window, const QString& activity,
                                   const QVariantMap& attributes, const QString&)
{
    m_events.append(QVariantMap{{"kind", "ex"}, {"window", window}, {"activity", activity},
                                {"attributes", attributes}});
}

WindowsTestHost::WindowsTestHost(QObject* parent)
    : QObject(parent)
    , m_events(new InfoEventRecorder(this))
{
}

WindowsTestHost::~WindowsTestHost()
{
    stopStarted();
    // Handlers are registered for the whole process, so each recorded scheme is handed back here.
    for (const QString& scheme : std::as_const(m_recordedSchemes))
        QDesktopServices::unsetUrlHandler(scheme);
}

QString WindowsTestHost::helperPath(const QString& program) const
{
    return qEnvironmentVariable("KORVANTA_TEST_BIN_DIR") + QLatin1Char('/') + program;
}

int WindowsTestHost::run(const QString& program, const QStringList& arguments) const
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(helperPath(program), arguments);
    // A program that can't start, runs past 60 seconds or crashes gives -1. On a timeout,
    // destroying the local QProcess kills the program.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}

qint64 WindowsTestHost::start(const QString& program, const QStringList& arguments)
{
    auto* process = new QProcess(this);
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->start(helperPath(program), arguments);
    if (!process->waitForStarted(10000)) {
        delete process;
        return 0;
    }
    // Only programs that really started are kept, so stopStarted() never meets a failed one.
    m_started.append(process);
    return process->processId();
}

void WindowsTestHost::stopStarted()
{
    for (QProcess* process : std::as_const(m_started)) {
        // On Windows terminate() only posts a close message, which a program without a window or
        // message loop ignores; hence the kill after 5 seconds.
        process->terminate();
        if (!process->waitForFinished(5000)) {
            process->kill();
            process->waitForFinished(5000);
        }
        delete process;
    }
    // The pointers are dangling now, and the destructor calls this method again.
    m_started.clear();
}

QString WindowsTestHost::settingsFile() const
{
    return PublicFunc::getConfigFilePath(KorvantaQmlEnum::ESettingsFileSettings);
}

QVariant WindowsTestHost::storedSetting(const QString& key) const
{
    const QSettings file(settingsFile(), QSettings::IniFormat);
    return file.value(key);
}

void WindowsTestHost::flushSettings() const
{
    // A temporary object is enough, because sync() works on the state shared by QSettings objects
    // of the same file.
    QSettings(settingsFile(), QSettings::IniFormat).sync();
}

QVariant WindowsTestHost::storedOkuSetting(const QString& key) const
{
    const QSettings file(PublicFunc::getConfigFilePath(KorvantaQmlEnum::ESettingsFileOkuSettings), QSettings::IniFormat);
    return file.value(key);
}

bool WindowsTestHost::copyFile(const QString& from, const QString& to) const
{
    QDir().mkpath(QFileInfo(to).absolutePath());
    // QFile::copy() neither overwrites nor creates folders. The two paths must differ, and a
    // failed copy still leaves the old target removed.
    QFile::remove(to);
    return QFile::copy(from, to);
}

QString WindowsTestHost::tempPath(const QString& relative) const
{
    return QDir::tempPath() + QLatin1Char('/') + relative;
}

bool WindowsTestHost::makePath(const QString& path) const
{
    return QDir().mkpath(path);
}

bool WindowsTestHost::writeFile(const QString& path, const QString& text) const
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // Writing empty text returns 0 bytes, which counts as success; only -1 is an error.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text.toUtf8()) >= 0;
}

QString WindowsTestHost::readFile(const QString& path) const
{
    QFile file(path);
    // An unreadable file and an empty one both give an empty string; exists() tells a missing file
    // apart.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool WindowsTestHost::exists(const QString& path) const
{
    return QFileInfo::exists(path);
}

bool WindowsTestHost::removePath(const QString& path) const
{
    const QFileInfo info(path);
    // A path that doesn't exist takes the QFile branch and gives false.
    return info.isDir() ? QDir(path).removeRecursively() : QFile::remove(path);
}

QString WindowsTestHost::resourcesFolder() const
{
    return PublicFunc::getConfigFilePath(KorvantaQmlEnum::ESettingsFileResources);
}

QString WindowsTestHost::environment(const QString& name) const
{
    return qEnvironmentVariable(name.toLocal8Bit().constData());
}

void WindowsTestHost::setEnvironment(const QString& name, const QString& value) const
{
    // Changes this process and the programs that run() or start() launch afterwards, not those
    // already running.
    qputenv(name.toLocal8Bit().constData(), value.toLocal8Bit());
}

QVariantList WindowsTestHost::screenRects() const
{
    QVariantList rects;
    for (const QScreen* screen : QGuiApplication::screens())
        rects.append(QRectF(screen->geometry()));
    return rects;
}

void WindowsTestHost::recordOpenedUrls(const QStringList& schemes)
{
    for (const QString& scheme : schemes) {
        // The slot is invoked by its name, so renaming openUrl() must change this string too.
        QDesktopServices::setUrlHandler(scheme, this, "openUrl");
        m_recordedSchemes.append(scheme);
    }
}

bool WindowsTestHost::writeImage(const QString& path, int width, int height, const QString& color) const
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(color));
    // The format follows the path's suffix; an unknown suffix or a size of zero gives false.
    return image.save(path);
}

QString WindowsTestHost::serveUpdate(const QString& information, int spreadMs)
{
    if (!m_updateServer) {
        m_updateServer = new LoopbackHttpServer(true, this);
        m_updateServer->trustInThisProcess();
    }
    const QByteArray body = information.toUtf8();
    // The body is captured by value because the handler answers requests after this method has
    // returned.
    m_updateServer->route("/update/recorder.ini", [body, spreadMs](const LoopbackHttpServer::Request&) {
        LoopbackHttpServer::Response response = LoopbackHttpServer::text(200, body);
        if (spreadMs > 0) {
            response.chunkBytes = 4;
            // For 400 bytes over 2000 ms: 100 pieces, 20 ms each. The inner max avoids dividing by
            // zero for bodies under 4 bytes, the outer one keeps at least 1 ms, so a long body may
            // take longer than asked.
            response.chunkDelayMs = std::max(1, int(spreadMs / std::max<qsizetype>(1, body.size() / 4)));
        }
        return response;
    });
    OkuSettings::instance()->setValue(QmlHelper::updateServerKey(), m_updateServer->baseUrl());
    return m_updateServer->baseUrl();
}

void WindowsTestHost::stopUpdateServer()
{
    delete m_updateServer;
    // Lets the next serveUpdate() create a new server; without one, the delete above does nothing.
    m_updateServer = nullptr;
    OkuSettings::instance()->setValue(QmlHelper::updateServerKey(), QStringLiteral("https://127.0.0.1:1"));
}
