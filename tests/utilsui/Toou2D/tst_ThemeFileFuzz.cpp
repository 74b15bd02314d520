// The theme INI reader and the section look-up fed seeded mutations of the shipped theme files
// and the test themes: no crash, no hang, no sanitizer report; every key read is one
// the text holds, trimmed and never empty.
#include "FileFuzzer.h"
#include "TestEnvironment.h"
#include "Toou2D/TIniFile.h"
#include "Toou2D/TTheme.h"

#include <QDir>
#include <QDirIterator>
#include <gtest/gtest.h>

TEST(ThemeFileFuzz, MutatedThemeFilesReadSafely)
{
    QList<QByteArray> valid;
    for (const char* folder : {"utilsui/themes/Dark", "utilsui/themes/Light", "tests/utilsui/Toou2D/themes/Fixture"}) {
        QDirIterator it(TestEnvironment::sourcePath(QString::fromLatin1(folder)), {"*.ini"}, QDir::Files);
        while (it.hasNext())
            valid << TestEnvironment::readFile(it.next());
    }
    ASSERT_GE(valid.size(), 16);

    FileFuzzer fuzzer(QStringLiteral("theme"), FileFuzzer::Kind::Binary);
    const QString themeFolder = fuzzer.scratchPath(QStringLiteral("themes/Fuzzed"));
    QDir().mkpath(themeFolder);
    int values = 0;
    const int count = fuzzer.run(valid, FileFuzzer::inputCount(3000), [&](const QByteArray& input) {
        const TIniFile ini = TIniFile::parse(input);
        for (const QString& section : ini.sections()) {
            for (const QString& key : ini.keys(section)) {
                bool found = false;
                ini.value(section, key, &found);
                EXPECT_TRUE(found);
                EXPECT_FALSE(key.isEmpty());
                EXPECT_EQ(key, key.trimmed());
                ++values;
            }
        }
        // The same text as a theme's table and as a class file of it.
        ASSERT_TRUE(TestEnvironment::writeFile(themeFolder + "/main.ini", "[CONTROLS]\nCRectangle = CRectangle.ini\n" + input));
        ASSERT_TRUE(TestEnvironment::writeFile(themeFolder + "/CRectangle.ini", input));
        const TTheme theme = TTheme::load(themeFolder);
        QString value;
        for (const char* state : {"", "hover", "press", "disable"})
            theme.lookup("CRectangle", "system_close_btn_bg", state, "color", &value);
    });
    EXPECT_EQ(count, FileFuzzer::inputCount(3000));
    EXPECT_GT(values, count);
    std::printf("theme reader: %d inputs, %d values\n", count, values);
}
