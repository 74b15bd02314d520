/*
 * Checks the order of platform calls and the log lines that hiding and showing the Dock and
 * desktop icons produce. The controller owns a fake settings object, and both the fake and the
 * test hold the same state, so a test can make a read, write or refresh fail midway and still read
 * the calls after the controller is gone. The rule under test is that only a change the controller
 * made itself is put back, by a show call or else by the destructor. The later tests run real
 * shell scripts from a temporary folder to check how programs are started, timed out and told
 * which setting to switch.
 */
#include "recording/linux/CommandRunner.h"
#include "recording/linux/GSettingsDesktopSettings.h"
#include "LogCapture.h"
#include "recording/SystemController.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

// The platform's switches as the test sets them; every call is noted.
struct DesktopState {
    QStringList calls;
    // The default "0" means the Dock is not hiding yet, so an untouched state makes a hide call go
    // on to write.
    std::optional<QByteArray> dockRead = QByteArray("0"); // nothing: the read fails
    std::optional<QByteArray> desktopRead = QByteArray("1");
    // These switches set only the result a call returns; the call is noted either way, so a failed
    // attempt still shows up in the list.
    bool dockWriteWorks = true;
    bool desktopWriteWorks = true;
    bool refreshWorks = true;
};

class FakeDesktopSettings : public DesktopSettings
{
public:
    explicit FakeDesktopSettings(std::shared_ptr<DesktopState> state)
        : m_state(std::move(state))
    {
    }
    bool hasTaskbar() const override { return true; }
    bool readTaskbarAutoHide(QByteArray* text) override { return read("read dock", m_state->dockRead, text); }
    bool setTaskbarAutoHide(bool on) override
    {
        // The bool is formatted as a number, so the tests look for "set dock 1" and "set dock 0".
        m_state->calls << QStringLiteral("set dock %1").arg(on);
        return m_state->dockWriteWorks;
    }
    bool hasDesktopIcons() const override { return true; }
    bool readDesktopIconsShown(QByteArray* text) override
    {
        return read("read desktop", m_state->desktopRead, text);
    }
    bool setDesktopIconsShown(bool shown) override
    {
        m_state->calls << QStringLiteral("set desktop %1").arg(shown);
        return m_state->desktopWriteWorks;
    }
    bool refreshDesktop() override
    {
        m_state->calls << QStringLiteral("refresh");
        return m_state->refreshWorks;
    }

private:
    // Notes the call before looking at the value, so a failing read is recorded too. On failure
    // the caller's text is left as it was.
    bool read(const char* call, const std::optional<QByteArray>& value, QByteArray* text)
    {
        m_state->calls << QString::fromLatin1(call);
        if (value)
            *text = *value;
        return value.has_value();
    }
    // Shared rather than owned, because the controller destroys this object and the tests still
    // read the calls made during that destruction.
    std::shared_ptr<DesktopState> m_state;
};

// The state must stay declared before the controller: members are initialised in that order, and
// the controller's initialiser passes the state to the fake.
struct Controller {
    std::shared_ptr<DesktopState> state = std::make_shared<DesktopState>();
    std::unique_ptr<SystemController> controller =
        std::make_unique<SystemController>(std::make_unique<FakeDesktopSettings>(state), nullptr);

    // The calls made since the last look.
    QStringList takeCalls() { return std::exchange(state->calls, {}); }
};

const QString kTag = QStringLiteral("[SystemController][Linux] ");

// Decodes as UTF-8 because the expected messages hold Chinese text, which a Latin-1 conversion
// would garble.
QString tagged(const char* text)
{
    return kTag + QString::fromUtf8(text);
}

// A temporary folder for stand-in programs and the files they write.
class ScriptFolder
{
public:
    // The temporary folder may fail to be created, so tests assert this before they write any
    // script.
    bool isValid() const { return m_dir.isValid(); }
    QString path(const QString& name) const { return m_dir.filePath(name); }
    // Writes an executable shell script and returns its path.
    QString write(const QString& name, const QByteArray& body) const
    {
        // Returns an empty path if the file cannot be opened. The file object closes on return, so
        // the script is complete on disk before a caller can start it.
        QFile file(path(name));
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write("#!/bin/sh\n" + body);
        // The execute bit is needed because the scripts are started by their path, not handed to a
        // shell.
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return file.fileName();
    }

private:
    QTemporaryDir m_dir;
};

// A file that is missing and one that is empty both give an empty array, so tests that must tell
// them apart check for existence instead.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(SystemController, ADockThatAlreadyHidesIsLeftAlone)
{
    // The three spellings show that case and surrounding white space do not matter when the value
    // is read.
    for (const char* on : {"YES", " true \n", "1"}) {
        LogCapture log;
        Controller c;
        c.state->dockRead = QByteArray(on);
        c.controller->hideTaskbar(0);
        EXPECT_EQ(c.takeCalls(), QStringList{"read dock"}) << on;
        EXPECT_TRUE(log.has(tagged("Dock 原本已自动隐藏，跳过系统修改"))) << on;
        // A write here would switch off hiding that the user had chosen, so showing must run
        // nothing after a skipped hide.
        c.controller->showTaskbar();
        EXPECT_TRUE(c.takeCalls().isEmpty()) << on;
        EXPECT_TRUE(log.has(tagged("Dock 非本应用修改，无需恢复"))) << on;
    }
}

// The first hide reads "0" and writes 1. The second finds the change already in force and does not
// even read again, which keeps the remembered earlier state from being overwritten by our own.
TEST(SystemController, ADockHiddenByUsIsPutBackOnce)
{
    LogCapture log;
    Controller c;
    c.controller->hideTaskbar(1);
    EXPECT_EQ(c.takeCalls(), (QStringList{"read dock", "set dock 1"}));
    c.controller->hideTaskbar(1);
    EXPECT_TRUE(c.takeCalls().isEmpty()) << "a second hide runs nothing";
    EXPECT_TRUE(log.has(tagged("Dock 已处于隐藏状态")));
    c.controller->showTaskbar();
    EXPECT_EQ(c.takeCalls(), QStringList{"set dock 0"});
    EXPECT_TRUE(log.has(tagged("Dock 已按录制前状态恢复")));
    // The first show has used up the remembered state, so neither a second show nor the destructor
    // may write again.
    c.controller->showTaskbar();
    c.controller.reset();
    EXPECT_TRUE(c.takeCalls().isEmpty());
}

TEST(SystemController, ADockThatCannotBeReadOrWrittenIsNotTouched)
{
    struct Case {
        std::optional<QByteArray> read;
        bool writeWorks;
        QStringList calls;
        const char* warning;
    };
    // The value "2" appears twice because it must give two warnings, one from parsing and one from
    // the failed read. An unreadable Dock is never written to; only "false" gets as far as the
    // write.
    const std::vector<Case> cases = {
        {QByteArray("2"), true, {"read dock"}, "无法解析 Dock autohide 值: \"2\""},
        {QByteArray("2"), true, {"read dock"}, "读取 Dock autohide 失败"},
        {std::nullopt, true, {"read dock"}, "读取 Dock autohide 失败"},
        {QByteArray("false"), false, {"read dock", "set dock 1"}, "写入 Dock autohide=true 失败"},
    };
    for (const Case& test : cases) {
        LogCapture log;
        Controller c;
        c.state->dockRead = test.read;
        c.state->dockWriteWorks = test.writeWorks;
        c.controller->hideTaskbar(0);
        EXPECT_EQ(c.takeCalls(), test.calls) << test.warning;
        EXPECT_TRUE(log.hasWarning(tagged(test.warning))) << test.warning;
        // The write switch is still off in the last case, but attempts are noted even when they
        // fail, so an empty list proves that no restore was tried.
        c.controller->showTaskbar();
        c.controller.reset();
        EXPECT_TRUE(c.takeCalls().isEmpty()) << "nothing to restore: " << test.warning;
    }
}

// A restore whose write fails must keep its state. The same "set dock 0" is therefore sent twice:
// once by the show call and again by the destructor.
TEST(SystemController, AFailedDockRestoreIsTriedAgainOnDestruction)
{
    LogCapture log;
    Controller c;
    c.controller->hideTaskbar(0);
    c.takeCalls();
    c.state->dockWriteWorks = false;
    c.controller->showTaskbar();
    EXPECT_EQ(c.takeCalls(), QStringList{"set dock 0"});
    EXPECT_TRUE(log.hasWarning(tagged("恢复 Dock autohide 失败")));
    c.state->dockWriteWorks = true;
    c.controller.reset();
    EXPECT_EQ(c.takeCalls(), QStringList{"set dock 0"});
}

TEST(SystemController, DesktopIconsFollowTheirOwnRules)
{
    struct Case {
        const char* name;
        std::optional<QByteArray> read;
        bool writeWorks, refreshWorks;
        QStringList hideCalls, showCalls;
        QStringList logged;
    };
    // Unlike the Dock, icons whose state cannot be read are taken as visible and hidden anyway. A
    // failed refresh comes after a successful write, so there is something to restore; a failed
    // write leaves nothing to restore and skips the refresh.
    const std::vector<Case> cases = {
        {"visible", QByteArray("true\n"), true, true, {"read desktop", "set desktop 0", "refresh"},
         {"set desktop 1", "refresh"}, {tagged("桌面图标已隐藏"), tagged("桌面图标已按录制前状态恢复")}},
        {"already hidden", QByteArray("0"), true, true, {"read desktop"}, {},
         {tagged("桌面图标原本已隐藏，跳过系统修改"), tagged("桌面图标非本应用修改，无需恢复")}},
        {"unreadable counts as visible", std::nullopt, true, true, {"read desktop", "set desktop 0", "refresh"},
         {"set desktop 1", "refresh"}, {"W: " + tagged("读取 CreateDesktop 失败，按可见状态处理")}},
        {"refresh fails while hiding", QByteArray("yes"), true, false, {"read desktop", "set desktop 0", "refresh"},
         {"set desktop 1", "refresh"},
         {"W: " + tagged("重启 Finder 失败，桌面图标可能未立即隐藏"),
          "W: " + tagged("已记录恢复状态，将在后续恢复流程中重试")}},
        {"write fails", QByteArray("1"), false, true, {"read desktop", "set desktop 0"}, {},
         {"W: " + tagged("写入 CreateDesktop=false 失败")}},
    };
    for (const Case& test : cases) {
        LogCapture log;
        Controller c;
        c.state->desktopRead = test.read;
        c.state->desktopWriteWorks = test.writeWorks;
        c.state->refreshWorks = test.refreshWorks;
        c.controller->hideDesktopIcons();
        EXPECT_EQ(c.takeCalls(), test.hideCalls) << test.name;
        // Both operations work again from here, so what the show call does depends only on what
        // the hide remembered, not on a failure still in force.
        c.state->refreshWorks = true;
        c.state->desktopWriteWorks = true;
        c.controller->showDesktopIcons();
        EXPECT_EQ(c.takeCalls(), test.showCalls) << test.name;
        c.controller.reset();
        EXPECT_TRUE(c.takeCalls().isEmpty()) << test.name;
        for (const QString& line : test.logged)
            EXPECT_GE(log.indexOf(line), 0) << test.name << ": " << line.toStdString();
    }
}

// Takes three tries to restore. The first writes but cannot refresh, the second fails at the write
// and so does not refresh, and the destructor does both. The state may be dropped only after write
// and refresh both succeed.
TEST(SystemController, AFailedDesktopRestoreKeepsItsStateForTheNextTry)
{
    Controller c;
    c.controller->hideDesktopIcons();
    c.takeCalls();
    c.state->refreshWorks = false;
    LogCapture log;
    c.controller->showDesktopIcons();
    EXPECT_EQ(c.takeCalls(), (QStringList{"set desktop 1", "refresh"}));
    EXPECT_TRUE(log.hasWarning(tagged("重启 Finder 失败，桌面图标可能未立即恢复")));
    c.state->refreshWorks = true;
    c.state->desktopWriteWorks = false;
    c.controller->showDesktopIcons();
    EXPECT_EQ(c.takeCalls(), QStringList{"set desktop 1"});
    EXPECT_TRUE(log.hasWarning(tagged("恢复 CreateDesktop 失败")));
    c.state->desktopWriteWorks = true;
    c.controller.reset();
    EXPECT_EQ(c.takeCalls(), (QStringList{"set desktop 1", "refresh"}));
}

TEST(SystemController, NothingHiddenMeansNothingRuns)
{
    Controller c;
    c.controller->showTaskbar();
    c.controller->showDesktopIcons();
    c.controller.reset();
    // Reads the list directly, since nothing has emptied it: it covers the whole life of the
    // controller, destructor included.
    EXPECT_TRUE(c.state->calls.isEmpty());

    LogCapture log;
    SystemController(nullptr).bringWindowToFront(42);
    EXPECT_TRUE(log.hasWarning(QStringLiteral("窗口置顶功能仅支持 Windows 系统")));
}

TEST(CommandRunner, RunsProgramsWithArgumentListsAndReportsFailures)
{
    const ScriptFolder folder;
    ASSERT_TRUE(folder.isValid());
    const QString argsFile = folder.path(QStringLiteral("args"));
    // This script writes each argument on its own line to a file and prints "  YES " with its
    // spaces, so arguments and raw output can be compared exactly.
    const QString echo = folder.write(QStringLiteral("echo-args"),
                                     "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + argsFile.toUtf8()
                                         + "'\nprintf '  YES \\n'\n");
    const QString fail = folder.write(QStringLiteral("fail"), "printf '  boom \\n' >&2\nexit 3\n");
    const CommandRunner runner("[SystemController][Linux]");

    QByteArray output;
    // Nothing in the arguments reaches a shell.
    const QStringList arguments{QStringLiteral("a b"), QStringLiteral("$(touch pwned)"), QStringLiteral(";"),
                                QStringLiteral("*"), QStringLiteral("`id`")};
    ASSERT_TRUE(runner.run(echo, arguments, &output));
    // Output comes back untrimmed, so a caller that parses it has to deal with the white space
    // itself.
    EXPECT_EQ(output, "  YES \n");
    EXPECT_EQ(readAll(argsFile), arguments.join('\n').toUtf8() + '\n');
    // Had a shell expanded the argument, the file could have landed in the script folder or in the
    // working directory, so both are checked.
    EXPECT_FALSE(QFileInfo::exists(folder.path(QStringLiteral("pwned"))));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("pwned")));

    LogCapture log;
    QByteArray error;
    EXPECT_FALSE(runner.run(fail, {QStringLiteral("x")}, &output, &error));
    // The error text is handed back raw, while the log line below holds it trimmed, as "boom".
    EXPECT_EQ(error, "  boom \n");
    EXPECT_TRUE(log.hasWarning(QStringLiteral("[SystemController][Linux] 命令失败: \"%1\" QList(\"x\") exitCode: 3 stderr: \"boom\"")
                                   .arg(fail)))
        << log.lines().join('\n').toStdString();

    const QString missing = folder.path(QStringLiteral("no-such-program"));
    EXPECT_FALSE(runner.run(missing, {}));
    // A program that cannot be started is logged with the same message as one that ran out of
    // time.
    EXPECT_TRUE(log.hasWarning(QStringLiteral("[SystemController][Linux] 命令超时: \"%1\"").arg(missing)));
}

TEST(CommandRunner, KillsAProgramThatRunsTooLong)
{
    const ScriptFolder folder;
    ASSERT_TRUE(folder.isValid());
    const QString pidFile = folder.path(QStringLiteral("pid"));
    // The shell writes its own process id and then exec turns that same process into sleep.
    // Without exec, the id would name only the shell, and sleep would be a separate child.
    const QString slow = folder.write(QStringLiteral("slow"),
                                     "echo $$ > '" + pidFile.toUtf8() + "'\nexec sleep 30\n");
    LogCapture log;
    EXPECT_FALSE(CommandRunner("[SystemController][Linux]").run(slow, {}));
    EXPECT_TRUE(log.hasWarning(QStringLiteral("[SystemController][Linux] 命令超时:")));
    const QByteArray pid = readAll(pidFile).trimmed();
    ASSERT_FALSE(pid.isEmpty());
    // The /proc entry stays until an ended process has been waited for, so this checks that the
    // runner collects the process as well as killing it.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/proc/") + QString::fromLatin1(pid))) << "the program was killed";
}

TEST(GSettingsDesktopSettings, SwitchesTheDesktopIconKeyAndHasNoDock)
{
    const ScriptFolder folder;
    ASSERT_TRUE(folder.isValid());
    const QString valueFile = folder.path(QStringLiteral("value"));
    const QString callsFile = folder.path(QStringLiteral("calls"));
    // A stand-in for gsettings that keeps one value and notes each call.
    const QString gsettings = folder.write(
        QStringLiteral("gsettings"),
        "echo \"$*\" >> '" + callsFile.toUtf8() + "'\n"
        "case \"$1\" in\n"
        "get) cat '" + valueFile.toUtf8() + "' ;;\n"
        "set) echo \"$4\" > '" + valueFile.toUtf8() + "' ;;\n"
        "*) exit 1 ;;\n"
        "esac\n");
    {
        // The inner scope closes the file, which flushes the starting value before the script
        // first reads it.
        QFile value(valueFile);
        ASSERT_TRUE(value.open(QIODevice::WriteOnly));
        value.write("true\n");
    }

    LogCapture log;
    {
        SystemController controller(std::make_unique<GSettingsDesktopSettings>(
                                        gsettings, QStringLiteral("org.mate.background"),
                                        QStringLiteral("show-desktop-icons")),
                                    nullptr);
        controller.hideTaskbar(0);
        EXPECT_TRUE(log.has(QStringLiteral("[SystemController][Linux] 此桌面没有 Dock 可隐藏")));
        controller.hideDesktopIcons();
        EXPECT_EQ(readAll(valueFile), "false\n");
        // The exact match also proves that the earlier hideTaskbar call ran no program.
        EXPECT_EQ(readAll(callsFile), "get org.mate.background show-desktop-icons\n"
                                      "set org.mate.background show-desktop-icons false\n");
    } // the destructor restores
    EXPECT_EQ(readAll(valueFile), "true\n");
    EXPECT_TRUE(readAll(callsFile).endsWith("set org.mate.background show-desktop-icons true\n"));

    // A desktop without a known switch runs nothing.
    QFile::remove(callsFile);
    SystemController plain(std::make_unique<GSettingsDesktopSettings>(gsettings, QString(), QString()), nullptr);
    plain.hideDesktopIcons();
    plain.showDesktopIcons();
    EXPECT_TRUE(log.has(QStringLiteral("[SystemController][Linux] 此桌面没有可隐藏的桌面图标开关")));
    // The script creates this file on its first call, so its absence proves that neither hide nor
    // show started a program.
    EXPECT_FALSE(QFileInfo::exists(callsFile));
}

TEST(GSettingsDesktopSettings, ChoosesTheSwitchOfTheRunningDesktop)
{
    // The variable belongs to the whole process, so the value is kept and put back for tests that
    // run later.
    const QByteArray saved = qgetenv("XDG_CURRENT_DESKTOP");
    // The variable may list several names separated by colons. "X-Generic:mate" shows that a later
    // entry counts and that case is ignored.
    for (const auto& [desktop, known] : {std::pair{"MATE", true}, std::pair{"X-Generic:mate", true},
                                         std::pair{"ICEWM", false}, std::pair{"", false}}) {
        qputenv("XDG_CURRENT_DESKTOP", desktop);
        EXPECT_EQ(GSettingsDesktopSettings::forCurrentDesktop()->hasDesktopIcons(), known) << desktop;
        EXPECT_FALSE(GSettingsDesktopSettings::forCurrentDesktop()->hasTaskbar()) << desktop;
    }
    qputenv("XDG_CURRENT_DESKTOP", saved);
}
