/*
 * Registers the bundled caption font on the first request and hands out its family name
 * afterwards.
 */
#include "subtitles/SubtitleFont.h"

#include <QDebug>
#include <QFontDatabase>

#include <mutex>

QString SubtitleFont::resourcePath()
{
    return QStringLiteral(":/korvanta_core/src/resources/fonts/NotoSans-Bold.ttf");
}

QString SubtitleFont::family()
{
    static std::once_flag once;
    static QString registered;
    // A failed load is not tried again: registered stays empty for the rest of the process.
    std::call_once(once, [] {
        const int id = QFontDatabase::addApplicationFont(resourcePath());
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (families.isEmpty())
            qWarning().noquote() << "无法加载字幕字体:" << resourcePath();
        else
            registered = families.first();
    });
    return registered;
}
