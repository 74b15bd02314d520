#pragma once

#include <QByteArray>
#include <QProcess>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// An X server (Xvfb with RANDR) of one test's own, for tests that change the monitor layout
// or need a layout the shared server does not have. Since a Qt application stays on the
// display it started with, tests run their checks in a child process on it (runTests).
class PrivateXServer
{
public:
    explicit PrivateXServer(const QSize& size = QSize(3840, 1080));
    ~PrivateXServer();

    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    // False when Xvfb did not come up.
    bool start(int timeoutMs = 20000);
    // icewm with its taskbar and tray on this server, with a home of its own (no one's settings);
    // false when it did not announce itself in time.
    bool startWindowManager(int timeoutMs = 20000);
    QString display() const { return m_display; }

    // A RANDR monitor over that rectangle; output "none" leaves the server's own output free.
    bool addMonitor(const QString& name, const QRect& geometry, const QString& output = QStringLiteral("none"));
    bool removeMonitor(const QString& name);

    // Runs a program with DISPLAY set to this server; its exit code, -1 when it failed to run.
    int run(const QString& program, const QStringList& arguments, QByteArray* output = nullptr,
            const QStringList& extraEnvironment = {}) const;
    // Runs the calling test program's tests matching the filter on this server, with
    // KORVANTA_PRIVATE_X set in their environment (see onPrivateServer()).
    int runTests(const QString& gtestFilter, QByteArray* output) const;
    // Whether this process is such a child.
    static bool onPrivateServer();

private:
    QSize m_size;
    std::unique_ptr<QProcess> m_server;
    std::unique_ptr<QProcess> m_windowManager;
    std::unique_ptr<QTemporaryDir> m_windowManagerHome;
    QString m_display;
};
