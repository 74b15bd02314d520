// The theme INI reader and the section look-up of the theme kit.
#include "Toou2D/TIniFile.h"
#include "Toou2D/TTheme.h"
#include "Toou2D/TThemeManager.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {
QString fixtureThemes() { return qEnvironmentVariable("KORVANTA_SOURCE_DIR") + "/tests/utilsui/Toou2D/themes"; }
}

TEST(TIniFile, ReadsSectionsWithColonsAndValuesWithHashes)
{
    // The input mixes a UTF-8 byte order mark, CRLF and LF line ends, and a header with blanks
    // around it. The semicolon also ends the escape \xBF: a hex digit directly after it would be
    // read as part of the escape.
    const TIniFile ini = TIniFile::parse("\xEF\xBB\xBF; comment\r\n[GENERAL]\r\ncolor = #eef0f9\r\n"
                                         "  [close_btn:hover]  \r\nborder.color=#1F000000\r\n"
                                         "[:press]\nsource = qrc:/a/b.png\nquoted = \"#12\"\n");
    EXPECT_EQ(ini.value("GENERAL", "color"), "#eef0f9");
    EXPECT_EQ(ini.value("close_btn:hover", "border.color"), "#1F000000");
    EXPECT_EQ(ini.value(":press", "source"), "qrc:/a/b.png");
    EXPECT_EQ(ini.value(":press", "quoted"), "#12");
    // Sections are listed in the order of the text, with the colon kept as part of the name, even
    // a leading one.
    EXPECT_EQ(ini.sections(), (QStringList{"GENERAL", "close_btn:hover", ":press"}));
}

TEST(TIniFile, SkipsWhatIsNotAKeyValueLine)
{
    struct Case {
        const char* text;
        const char* section;
        const char* key;
        bool found;
        const char* value;
    };
    // Rows with found set to false leave their value unchecked. An empty value still counts as
    // found, which sets "key =" apart from a line without an equals sign.
    const Case cases[] = {
        {"key = before any section\n[S]\n", "S", "key", false, ""},
        {"[S\nkey = 1\n", "S", "key", false, ""},               // unclosed header names nothing
        {"[S]\n= no key\n", "S", "", false, ""},
        {"[S]\nno equals sign\n", "S", "no equals sign", false, ""},
        {"[S]\n; key = 1\n", "S", "; key", false, ""},
        {"[S]\nkey = 1\nkey = 2\n", "S", "key", true, "2"},   // the last one wins
        {"[S]\nkey =\n", "S", "key", true, ""},
        {"[S]\nkey = a = b\n", "S", "key", true, "a = b"},
        {"[A]\nk = 1\n[B]\n[A]\nj = 2\n", "A", "k", true, "1"},  // a section may continue
        {"[A]\nk = 1\n[B]\n[A]\nj = 2\n", "A", "j", true, "2"},
    };
    for (const Case& c : cases) {
        // Starts as true, so a miss passes only if value() itself writes false.
        bool found = true;
        const QString v = TIniFile::parse(c.text).value(c.section, c.key, &found);
        EXPECT_EQ(found, c.found) << c.text;
        if (c.found)
            EXPECT_EQ(v, QString::fromUtf8(c.value)) << c.text;
    }
}

TEST(TTheme, LooksUpGroupStateThenStateThenGroupThenGeneral)
{
    bool ok = false;
    const TTheme theme = TTheme::load(fixtureThemes() + "/Fixture", &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(theme.name(), "Fixture");
    struct Case {
        const char* group;
        const char* state;
        const char* key;
        bool found;
        const char* value;
    };
    // The key color shows all four steps: button with hover gives #404040 from [button:hover],
    // other with hover falls to #202020 in [:hover], button with normal to #303030 in [button],
    // and other with press to #101010 in [GENERAL].
    const Case cases[] = {
        {"button", "hover", "color", true, "#404040"},   // [button:hover]
        {"button", "hover", "radius", true, "6"},        // [button]: no state section holds it
        {"button", "press", "radius", true, "3"},
        {"button", "disable", "opacity", true, "0.25"},  // [:disable] before [button]
        {"button", "disable", "color", true, "#303030"},
        {"button", "normal", "color", true, "#303030"},  // no [button:normal], no [:normal]
        {"button", "", "border.width", true, "2"},
        {"other", "hover", "color", true, "#202020"},    // [:hover]
        {"other", "press", "color", true, "#101010"},    // [GENERAL]
        {"", "hover", "color", true, "#202020"},
        {"", "", "opacity", true, "0.5"},
        {"button", "press", "width", false, ""},
    };
    for (const Case& c : cases) {
        // Declared inside the loop, so a row cannot pass on the value left by the row before it.
        QString value;
        EXPECT_EQ(theme.lookup("CRectangle", c.group, c.state, c.key, &value), c.found)
            << c.group << ":" << c.state << " " << c.key;
        if (c.found)
            EXPECT_EQ(value, QString::fromUtf8(c.value)) << c.group << ":" << c.state << " " << c.key;
    }
    QString value;
    EXPECT_FALSE(theme.lookup("CImage", "", "", "source", &value)) << "a class the table does not list";
    EXPECT_FALSE(theme.lookup("Missing", "", "", "color", &value));
    EXPECT_FALSE(theme.lookup("Escape", "", "", "color", &value)) << "a class file outside the theme folder";
}

TEST(TThemeManager, KeepsTheCurrentThemeOnAnUnknownNameAndEmptiesOnAnEmptyOne)
{
    // The manager is one instance for the whole process, so the theme set here outlasts this test.
    // The signal counts below need a current theme other than Fixture at the start.
    TThemeManager* manager = TThemeManager::instance();
    manager->loadThemes({fixtureThemes() + "/", "qrc:/no/such/path/"});
    EXPECT_TRUE(manager->themes().contains("Fixture"));
    EXPECT_TRUE(manager->themes().contains("Other"));

    // The spy is attached after loading, so only signals from the setAppTheme calls are counted.
    QSignalSpy changed(manager, &TThemeManager::appThemeChanged);
    manager->setAppTheme("Fixture");
    EXPECT_EQ(manager->appTheme(), "Fixture");
    EXPECT_FALSE(manager->appThemeInvalid());
    // Theme names are case-sensitive: this one is unknown, so the current theme stays.
    manager->setAppTheme("fixture");
    EXPECT_EQ(manager->appTheme(), "Fixture");
    manager->setAppTheme("Fixture");
    // Three calls but one signal: the unknown name and the repeated one change nothing.
    EXPECT_EQ(changed.count(), 1);

    QString value;
    ASSERT_TRUE(manager->lookup("CRectangle", "button", "", "color", &value));
    EXPECT_EQ(value, "#303030");
    // The same look-up must now answer from the new theme, so a value kept from Fixture would fail
    // here.
    manager->setAppTheme("Other");
    ASSERT_TRUE(manager->lookup("CRectangle", "button", "", "color", &value));
    EXPECT_EQ(value, "#FEDCBA");

    manager->setAppTheme("");
    EXPECT_TRUE(manager->appThemeInvalid());
    EXPECT_FALSE(manager->lookup("CRectangle", "", "", "color", &value));
    // One signal each for the changes to Fixture, to Other and to the empty name.
    EXPECT_EQ(changed.count(), 3);
}
