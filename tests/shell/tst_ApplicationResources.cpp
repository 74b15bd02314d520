/*
 * Checks the shipped resources twice: as the build laid them out, and as a program finds them at
 * start-up. For the second, each case fills a temporary application folder with good, missing or
 * broken files, and a copy of the loader program runs inside it. The loader's printed output is
 * the only evidence, so the cases are judged by texts it must or must not contain.
 */
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
QString builtResources()
{
    return qEnvironmentVariable("KORVANTA_BUILD_DIR") + "/Resources";
}

// Runs the loader from <app>/bin so that it reads <app>/Resources.
QByteArray runLoader(const QString& app)
{
    QDir().mkpath(app + "/bin");
    const QString loader = app + "/bin/korvanta_resourceloader";
    // QFile::copy refuses to overwrite, so an earlier copy has to go first.
    QFile::remove(loader);
    // The text returned here matches no expected string, so a failed copy fails the case and
    // appears in its message.
    if (!QFile::copy(TestEnvironment::helperPath("korvanta_resourceloader"), loader))
        return "cannot copy the loader";
    QByteArray output;
    // The child process inherits this and needs no display; it is unset afterwards so that it does
    // not reach later child processes.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TestEnvironment::run(loader, {}, &output);
    qunsetenv("QT_QPA_PLATFORM");
    return output;
}
} // namespace

TEST(ApplicationResources, TheBuildLaysOutResourcesBesideBin)
{
    const QString resources = builtResources();
    EXPECT_TRUE(QFile::exists(resources + "/iconfont.ttf"));
    EXPECT_TRUE(QFile::exists(resources + "/KorvantaImageRes.rcc"));
    const QStringList fonts = QDir(resources + "/OkuFonts").entryList({"*.ttf"});
    // Without this count an empty folder would pass, since the loop below would check nothing.
    EXPECT_GE(fonts.size(), 4) << fonts.join(' ').toStdString();
    // The signature is built with an explicit length because it starts with a zero byte, which
    // would end a plain C string.
    for (const QString& font : fonts) {
        // TrueType outlines, not OpenType's PostScript ones ("OTTO").
        EXPECT_EQ(TestEnvironment::readFile(resources + "/OkuFonts/" + font).left(4), QByteArray("\0\1\0\0", 4))
            << font.toStdString();
    }
}

TEST(ApplicationResources, MissingAndBrokenFilesAreReportedAndTheRestLoads)
{
    struct Case {
        const char* what;
        bool iconFont;
        QList<QPair<QString, QByteArray>> okuFonts; // name → bytes (empty: the built Inter-Medium)
        QByteArray rcc;                             // empty: none; "built": the built one
        QList<QByteArray> expected;
        QList<QByteArray> unexpected;
    };
    // A missing resource file is no error, only a missing logo; an unreadable one must be
    // reported. In the second case the broken font must be named while Inter-Medium, the icon font
    // and the logo still load.
    const Case cases[] = {
        {"nothing shipped", false, {}, {},
         {"icon font not exist!", "logo: 0"},
         {"registerResource Error", "Font loaded failed.", "add icon font:"}},
        {"everything, one font broken", true, {{"Inter-Medium.ttf", {}}, {"broken.ttf", "not a font"}}, "built",
         {"add icon font: ", "Font loaded failed. \"broken.ttf\"", "logo: 1", "Inter", "iconfont"},
         {"icon font not exist!", "registerResource Error", "Font loaded failed. \"Inter-Medium.ttf\""}},
        {"a broken resource file", false, {}, "garbage",
         {"registerResource Error", "logo: 0"}, {}},
    };
    for (const Case& c : cases) {
        // A new folder for each case keeps one case's files out of the next.
        QTemporaryDir app;
        const QString resources = app.path() + "/Resources";
        QDir().mkpath(resources);
        if (c.iconFont)
            QFile::copy(builtResources() + "/iconfont.ttf", resources + "/iconfont.ttf");
        for (const auto& font : c.okuFonts) {
            QDir().mkpath(resources + "/OkuFonts");
            if (font.second.isEmpty())
                QFile::copy(builtResources() + "/OkuFonts/Inter-Medium.ttf", resources + "/OkuFonts/" + font.first);
            else
                ASSERT_WRITE(resources + "/OkuFonts/" + font.first, font.second);
        }
        if (c.rcc == "built") {
            QFile::copy(builtResources() + "/KorvantaImageRes.rcc", resources + "/KorvantaImageRes.rcc");
        } else if (!c.rcc.isEmpty()) {
            ASSERT_WRITE(resources + "/KorvantaImageRes.rcc", c.rcc);
        }

        const QByteArray output = runLoader(app.path());
        for (const QByteArray& text : c.expected)
            EXPECT_TRUE(output.contains(text)) << c.what << ": " << text.constData() << "\n" << output.constData();
        for (const QByteArray& text : c.unexpected)
            EXPECT_FALSE(output.contains(text)) << c.what << ": " << text.constData() << "\n" << output.constData();
    }
}
