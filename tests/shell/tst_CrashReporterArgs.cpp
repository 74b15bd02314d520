/*
 * Checks the text handed to a crash reporter, first by calling the writer directly with buffers of
 * many sizes, then by running the two built programs with a probe library preloaded and reading
 * what is printed. The direct tests run under a plain application, so a real uptime can only be
 * seen in the second way.
 */
#include "CrashReporterArgs.h"
#include "TestEnvironment.h"

#include <QProcessEnvironment>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <algorithm>

TEST(CrashReporterArgs, WritesWhatFitsAndATerminatingZero)
{
    const std::wstring text = L" --duration 1234 --source Edit";
    ASSERT_EQ(text.size(), 30u);
    struct Case {
        int size;
        int written; // characters before the zero; -1 when nothing is written
    };
    // The size includes the terminating zero: 31 just holds all 30 characters, 10 cuts the text to
    // 9, 1 leaves room for the zero alone, and zero or less must leave the buffer untouched.
    const Case cases[] = {{64, 30}, {31, 30}, {10, 9}, {1, 0}, {0, -1}, {-5, -1}};
    for (const Case& c : cases) {
        wchar_t buffer[64];
        // The filler shows where writing stopped; even with size 64 the place after the zero must
        // still hold it, so the rest is not padded.
        std::fill(std::begin(buffer), std::end(buffer), L'#');
        writeCrashReporterArgs(buffer, c.size, 1234, QStringLiteral("Edit"));
        if (c.written < 0) {
            EXPECT_EQ(buffer[0], L'#') << c.size;
            continue;
        }
        EXPECT_EQ(std::wstring(buffer, c.written), text.substr(0, c.written)) << c.size;
        EXPECT_EQ(buffer[c.written], L'\0') << c.size;
        EXPECT_EQ(buffer[c.written + 1], L'#') << c.size;
    }
}

TEST(CrashReporterArgs, NoApplicationObjectMeansNoUptime)
{
    // The test program's application is a plain one.
    EXPECT_EQ(crashReporterUptimeMs(), 0);
}

TEST(CrashReporterArgs, EachProgramExportsItsOwnHook)
{
    const QString bin = qEnvironmentVariable("KORVANTA_BUILD_DIR") + "/bin/";
    struct Case {
        QString program;
        QString source;
    };
    const Case cases[] = {{"Korvanta", "Record"}, {"KorvantaEditUI", "Edit"}};
    for (const Case& c : cases) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("LD_PRELOAD", TestEnvironment::helperPath("libkorvanta_crashhookprobe.so"));
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        // AddressSanitizer otherwise refuses to start when a preloaded library comes before its
        // own runtime. The option is appended so that those already set stay in force.
        environment.insert("ASAN_OPTIONS", environment.value("ASAN_OPTIONS") + ":verify_asan_link_order=0");
        process.setProcessEnvironment(environment);
        process.start(bin + c.program, QStringList());
        ASSERT_TRUE(process.waitForFinished(30000)) << c.program.toStdString();
        QString output = QString::fromUtf8(process.readAllStandardOutput());
        output.chop(output.endsWith('\n') ? 1 : 0); // the leading blank is part of the text
        const QRegularExpressionMatch match =
            QRegularExpression("^ --duration (\\d+) --source (\\w+)$").match(output);
        ASSERT_TRUE(match.hasMatch()) << c.program.toStdString() << ": " << output.toStdString();
        EXPECT_GE(match.captured(1).toInt(), 300) << "its own uptime";
        EXPECT_LT(match.captured(1).toInt(), 20000);
        EXPECT_EQ(match.captured(2), c.source);
    }
}
