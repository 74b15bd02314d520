// The editor's command line, its single-instance key, the engine's context and the splash.
#include "services/OkuSettings.h"
#include "startup/EditorCommandLine.h"
#include "startup/EditorQmlContext.h"
#include "startup/LoadingSplash.h"
#include "undo/UndoManager.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Runs the editor's start-up pieces against real files and compares what they report with fixed
// expectations. Before each fixture test, two empty project files and a folder with the same
// suffix are made in a fresh temporary directory, and the parse helper turns a short argument list
// into a parsed command line. The command line tests check the outcome and the instance key, and
// the context test reads properties back from a QML engine. The splash test needs no fixture: it
// judges the drawing by its pixels, before and after the icon turns.
class EditorStartupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_project = m_dir.filePath(QStringLiteral("demo.korvanta"));
        m_upper = m_dir.filePath(QStringLiteral("UPPER.KORVANTA"));
        // Opening for writing creates the file, and the QFile closes it at the end of each round.
        // Empty files are enough for the cases that expect Ok.
        for (const QString& path : {m_project, m_upper}) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("folder.korvanta")));
    }

    // The first entry stands for the program's name, so the tests list only what follows it.
    static EditorCommandLine parse(QStringList arguments)
    {
        arguments.prepend(QStringLiteral("KorvantaEditUI"));
        return EditorCommandLine::parse(arguments);
    }

    QTemporaryDir m_dir;
    QString m_project;
    QString m_upper;
};

TEST_F(EditorStartupTest, CommandLineSettlesProjectServerAndDebug)
{
    // server and debug are compared only for Ok, so the other rows leave them empty or false.
    struct Case {
        const char* name;
        QStringList arguments;
        EditorCommandLine::Status status;
        QString project;
        QString server;
        bool debug;
    };
    const QString local = QStringLiteral("local:recordservice");
    const QString missing = m_dir.filePath(QStringLiteral("missing.korvanta"));
    const QString folder = m_dir.filePath(QStringLiteral("folder.korvanta"));
    // An empty --project value gives way to a bare argument, and the suffix matches in either
    // case. The file demo.mp4 is never created, yet its row expects NoProject and not
    // ProjectMissing: a bare argument without the project suffix does not count as a project at
    // all.
    const QList<Case> cases = {
        {"nothing", {}, EditorCommandLine::NoProject, {}, {}, false},
        {"missing file", {"--project", missing}, EditorCommandLine::ProjectMissing, missing, {}, false},
        {"a folder", {"-p", folder}, EditorCommandLine::ProjectMissing, folder, {}, false},
        {"bare folder", {folder}, EditorCommandLine::ProjectMissing, folder, {}, false},
        {"blanks trimmed", {"--project", "  " + m_project + " \t"}, EditorCommandLine::Ok, m_project, local, false},
        {"bare upper case", {"--project", "", m_upper}, EditorCommandLine::Ok, m_upper, local, false},
        {"first bare wins", {m_upper, m_project}, EditorCommandLine::Ok, m_upper, local, false},
        {"other extension", {"--project", "", m_dir.filePath("demo.mp4")}, EditorCommandLine::NoProject, {}, {}, false},
        {"empty server", {"-p", m_project, "--server", ""}, EditorCommandLine::Ok, m_project, local, false},
        {"given server", {"-p", m_project, "-s", "local:other"}, EditorCommandLine::Ok, m_project, "local:other", false},
        {"debug", {"-p", m_project, "--debug", "--no-exclude-from-capture"}, EditorCommandLine::Ok, m_project, local, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const EditorCommandLine line = parse(c.arguments);
        EXPECT_EQ(line.status(), c.status);
        EXPECT_EQ(line.projectPath(), c.project);
        if (c.status == EditorCommandLine::Ok) {
            EXPECT_EQ(line.serverAddress(), c.server);
            EXPECT_EQ(line.debug(), c.debug);
        }
    }
}

TEST_F(EditorStartupTest, InstanceKeyIsTheSameForEveryNameOfOneProject)
{
    const QString link = m_dir.filePath(QStringLiteral("link.korvanta"));
    ASSERT_TRUE(QFile::link(m_project, link));
    const QString previous = QDir::currentPath();
    // The relative names below resolve against the current directory, which belongs to the whole
    // process.
    ASSERT_TRUE(QDir::setCurrent(m_dir.path()));
    const QString absoluteKey = parse({"--project", m_project}).instanceKey();
    EXPECT_EQ(absoluteKey.size(), 32);
    EXPECT_EQ(parse({"--project", "demo.korvanta"}).instanceKey(), absoluteKey);
    // No folder named sub exists, so the ".." has to be collapsed in the path's text; a Unix file
    // system could not walk it as written.
    EXPECT_EQ(parse({"--project", "./sub/../demo.korvanta"}).instanceKey(), absoluteKey);
    EXPECT_EQ(parse({"--project", link}).instanceKey(), absoluteKey);
    // The path itself stays as given.
    EXPECT_EQ(parse({"--project", "demo.korvanta"}).projectPath(), QStringLiteral("demo.korvanta"));
    // A different file must give a different key, or a constant key would pass the checks above.
    EXPECT_NE(parse({"--project", m_upper}).instanceKey(), absoluteKey);
    // Only EXPECT checks follow the change of directory, so a failed one still reaches this line.
    // Without it, later tests would start in a directory that is about to be removed.
    QDir::setCurrent(previous);
}

TEST_F(EditorStartupTest, ContextCarriesTheDebugFlagAndTheServices)
{
    // The settings object is shared by both rounds, so running false second shows that the flag is
    // also cleared.
    for (const bool debug : {true, false}) {
        SCOPED_TRACE(debug);
        QQmlEngine engine;
        QObject client;
        EditorQmlContext::Services services;
        services.recordClient = &client;
        // The blanks show that the context passes the path on untrimmed, unlike the command line.
        services.projectPath = QStringLiteral(" as given ");
        services.debug = debug;
        EditorQmlContext::setContextProperties(&engine, services);
        QQmlContext* context = engine.rootContext();
        EXPECT_EQ(context->contextProperty(QStringLiteral("YSO_DEBUG")).toBool(), debug);
        EXPECT_EQ(OkuSettings::instance()->ysoDebug(), debug);
        EXPECT_EQ(context->contextProperty(QStringLiteral("projectPath")).toString(), QStringLiteral(" as given "));
        EXPECT_EQ(context->contextProperty(QStringLiteral("UndoManager")).value<QObject*>(), UndoManager::instance());
        EXPECT_EQ(context->contextProperty(QStringLiteral("gRecordClient")).value<QObject*>(), &client);
        EXPECT_NE(context->contextProperty(QStringLiteral("gKorvantaInfoEvent")).value<QObject*>(), nullptr);
        EXPECT_NE(context->contextProperty(QStringLiteral("gOkuSettings")).value<QObject*>(), nullptr);
    }
}

TEST(LoadingSplash, DrawsTheCardTurnsTheIconAndShowsTheText)
{
    LoadingSplash splash(QStringLiteral(":/edit/images/icon-loading.png"), 320, 158);
    const QImage first = splash.pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(first.size(), QSize(320, 158));
    EXPECT_EQ(qAlpha(first.pixel(0, 0)), 0) << "rounded corner left clear";
    EXPECT_EQ(first.pixel(160, 150), qRgba(255, 255, 255, 255)) << "white card";
    // The icon's dots round (160, 63) and dark text on the line at y 102..122.
    int iconPixels = 0;
    // This 62 by 62 square is centred on (160, 63). White and grey have equal red and blue, so
    // only clearly bluish pixels count.
    for (int y = 32; y < 94; ++y)
        for (int x = 129; x < 191; ++x)
            iconPixels += qBlue(first.pixel(x, y)) > qRed(first.pixel(x, y)) + 40;
    EXPECT_GT(iconPixels, 100);
    int textPixels = 0;
    for (int y = 102; y < 122; ++y)
        for (int x = 0; x < 320; ++x)
            textPixels += qGray(first.pixel(x, y)) < 160;
    EXPECT_GT(textPixels, 200);

    splash.start();
    EXPECT_TRUE(splash.isVisible());
    EXPECT_EQ(splash.angle(), 0);
    // qWait runs the event loop, so timers can fire. It may last longer than asked, hence a lower
    // bound and a multiple of 30 instead of an exact angle.
    QTest::qWait(130);
    EXPECT_GE(splash.angle(), 30);
    EXPECT_EQ(splash.angle() % 30, 0);
    const QImage turned = splash.pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_NE(turned.copy(129, 32, 62, 62), first.copy(129, 32, 62, 62)) << "the icon turned";
    EXPECT_EQ(turned.copy(0, 102, 320, 20), first.copy(0, 102, 320, 20)) << "the text stays";
    splash.stop();
    EXPECT_FALSE(splash.isVisible());
    const int stoppedAt = splash.angle();
    // About as long as the wait that had to bring a turn, so an icon still turning would show
    // here.
    QTest::qWait(120);
    EXPECT_EQ(splash.angle(), stoppedAt);
}

} // namespace
