/*
 * Launches the fake editor through QmlHelper and checks the command line it received and whether
 * the probe sees it running. The fixture sets two environment variables which the child process
 * inherits: where to append its arguments and how long to stay alive. Because the editor is
 * another process, the tests poll its record with waitForStarts() before they read it through
 * starts().
 */
#include "services/ApplicationIdentity.h"
#include "services/EditorLauncher.h"
#include "services/OkuSettings.h"
#include "services/QmlHelper.h"

#include "TestEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// The argument lists of every fake editor started so far.
QList<QStringList> starts(const QString& record)
{
    // Until the first editor has written there is no record; an empty list lets the polling go on.
    QFile file(record);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QStringList> all;
    QStringList current;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (line == QLatin1String("--end--")) {
            // A start counts only once its end mark is there, so a half-written record is not
            // returned. Empty lines are kept: "--server\n\n--end--\n" gives {"--server", ""}.
            all.append(current);
            current.clear();
        } else {
            current.append(line);
        }
    }
    return all;
}

void touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}
} // namespace

class Launch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The fake editor makes the same call before it works out its server name.
        ApplicationIdentity::apply();
        ASSERT_TRUE(QFileInfo::exists(EditorLauncher::editorPath())) << "the fake editor is built beside the tests";
        m_record = m_dir.filePath("starts.txt");
        qputenv("KORVANTA_FAKE_EDITOR_RECORD", m_record.toUtf8());
        // The editor quits by itself after 1500 ms, so checks that need it running must fit in
        // that time.
        qputenv("KORVANTA_FAKE_EDITOR_MS", "1500");
    }
    bool waitForStarts(int count)
    {
        return TestEnvironment::waitFor([&] { return starts(m_record).size() >= count; }, 5000);
    }

    QTemporaryDir m_dir;
    QString m_record;
    QmlHelper m_helper;
};

TEST_F(Launch, EditorGetsTheResolvedProjectAndTheProbeFindsIt)
{
    // The blank in the folder name shows that the path arrives as one argument.
    const QString project = m_dir.filePath("my projects/one.korvanta");
    touch(project);
    const QString link = m_dir.filePath("link.korvanta");
    ASSERT_TRUE(QFile::link(project, link));
    const QString canonical = QFileInfo(project).canonicalFilePath();

    ASSERT_TRUE(m_helper.launchEditor(link));
    ASSERT_TRUE(waitForStarts(1));
    EXPECT_EQ(starts(m_record).value(0),
              (QStringList{"--project", canonical, "--server", "local:recordservice"}));

    // Any spelling of the project finds the running editor, quickly.
    const QString previous = QDir::currentPath();
    // The relative spelling below is resolved against the current folder, which is process-wide
    // and therefore put back afterwards.
    QDir::setCurrent(m_dir.path());
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(m_helper.isProjectEditing("my projects/./one.korvanta"));
    EXPECT_LT(clock.elapsed(), 500);
    QDir::setCurrent(previous);

    // A second launch starts nothing.
    EXPECT_TRUE(m_helper.launchEditor(project));
    // The condition is never true, so this just waits 300 ms, time for an unwanted second editor
    // to leave its record.
    TestEnvironment::waitFor([] { return false; }, 300);
    EXPECT_EQ(starts(m_record).size(), 1);

    // Once the editor has gone, the probe says so.
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return !m_helper.isProjectEditing(project); }, 5000));
}

TEST_F(Launch, ServerDebugAndMissingProjects)
{
    const QString project = m_dir.filePath("two.korvanta");
    touch(project);
    OkuSettings::instance()->setYsoDebug(true);
    // An empty server is passed on as an empty argument; it does not fall back to the
    // "local:recordservice" seen above.
    ASSERT_TRUE(m_helper.launchEditor(project, ""));
    OkuSettings::instance()->setYsoDebug(false);
    ASSERT_TRUE(waitForStarts(1));
    EXPECT_EQ(starts(m_record).value(0), (QStringList{"--project", project, "--server", "", "--debug"}));

    // A missing project is passed as its absolute, cleaned path; the editor reports it.
    const QString missing = m_dir.path() + "/gone/../absent.korvanta";
    // A path that does not exist has no canonical form, so "gone/.." has to be removed by cleaning
    // the text.
    ASSERT_TRUE(m_helper.launchEditor(missing, "local:other"));
    ASSERT_TRUE(waitForStarts(2));
    EXPECT_EQ(starts(m_record).value(1),
              (QStringList{"--project", m_dir.filePath("absent.korvanta"), "--server", "local:other"}));
    EXPECT_FALSE(m_helper.isProjectEditing(m_dir.filePath("never.korvanta")));
}
