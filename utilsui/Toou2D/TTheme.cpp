/*
 * Loads a theme folder and answers style lookups from it. The CONTROLS section of main.ini maps
 * each class name to an INI file, which is kept parsed in m_classes; lookup() then searches that
 * file from the most specific section to the most general.
 */
#include "Toou2D/TTheme.h"

#include <QDir>
#include <QFileInfo>

TTheme TTheme::load(const QString& folder, bool* ok)
{
    TTheme theme;
    theme.m_name = QFileInfo(folder).fileName();
    bool mainOk = false;
    const TIniFile main = TIniFile::load(QDir(folder).filePath(QStringLiteral("main.ini")), &mainOk);
    if (ok)
        *ok = mainOk;
    if (!mainOk)
        return theme;
    const QString controls = QStringLiteral("CONTROLS");
    for (const QString& className : main.keys(controls)) {
        const QString fileName = main.value(controls, className);
        // A class file lies in the theme's own folder; names that climb out of it are ignored.
        if (fileName.isEmpty() || fileName.contains(QLatin1Char('/')) || fileName.contains(QLatin1Char('\\'))
            || fileName == QLatin1String("..") || fileName == QLatin1String("."))
            continue;
        // A class file that cannot be opened is still entered, as an empty one, so its lookups
        // find no key.
        theme.m_classes.insert(className, TIniFile::load(QDir(folder).filePath(fileName)));
    }
    return theme;
}

bool TTheme::lookup(const QString& className, const QString& group, const QString& state,
                    const QString& key, QString* value) const
{
    const auto cls = m_classes.constFind(className);
    if (cls == m_classes.constEnd())
        return false;
    // For group close_btn and state hover the order is close_btn:hover, :hover, close_btn,
    // GENERAL.
    QStringList candidates;
    if (!state.isEmpty()) {
        if (!group.isEmpty())
            candidates << group + QLatin1Char(':') + state;
        candidates << QLatin1Char(':') + state;
    }
    if (!group.isEmpty())
        candidates << group;
    candidates << QStringLiteral("GENERAL");
    for (const QString& section : candidates) {
        bool found = false;
        const QString v = cls->value(section, key, &found);
        // An empty value counts as found and ends the search.
        if (found) {
            if (value)
                *value = v;
            return true;
        }
    }
    return false;
}
