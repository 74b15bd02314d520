// The build extracts the interface's texts for the language menu's ten languages, each text
// under the context it is translated in.
#include <QFile>
#include <QMultiMap>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace {
// The source texts of each context of a translation source file.
QMultiMap<QString, QString> contextsOf(const QString& path)
{
    // A multimap, because one context holds many source texts under the same key.
    QMultiMap<QString, QString> texts;
    QFile file(path);
    // A file that cannot be opened gives an empty map, which the test's emptiness check reports
    // for the language named in its trace.
    if (!file.open(QIODevice::ReadOnly))
        return texts;
    QXmlStreamReader xml(&file);
    QString context;
    // atEnd() is also true after an XML error, so a malformed file ends the loop with the texts
    // gathered so far.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        // <context><name>…</name><message><source>…</source>…</message>…</context>
        if (xml.name() == QLatin1String("name"))
            context = xml.readElementText();
        else if (xml.name() == QLatin1String("source"))
            texts.insert(context, xml.readElementText());
    }
    return texts;
}
} // namespace

TEST(ExtractedTexts, EveryLanguageHoldsTheWindowsTextsInTheirContexts)
{
    const QString folder = qEnvironmentVariable("KORVANTA_BUILD_DIR") + QStringLiteral("/translations/");
    const struct {
        const char* context;
        const char* source;
    } texts[] = {
        {"QObject", "History project"},
        {"QObject", "Technical Support"},
        {"About", "Version: %1 (Build %2)"},
        {"FileSettingsLabel", "Select Folder"},
    };
    for (const char* language : {"en_US", "fr_FR", "it_IT", "de_DE", "es_ES", "pt_PT", "ja_JP", "ko_KR", "zh_TW", "zh_CN"}) {
        SCOPED_TRACE(language);
        const QMultiMap<QString, QString> found = contextsOf(folder + QLatin1String(language) + QStringLiteral(".ts"));
        // This assertion leaves the test at once, so later languages go unchecked, whereas a
        // missing text below is recorded and the loop goes on.
        ASSERT_FALSE(found.isEmpty());
        for (const auto& text : texts)
            EXPECT_TRUE(found.contains(QLatin1String(text.context), QLatin1String(text.source)))
                << text.context << ": " << text.source;
    }
}
