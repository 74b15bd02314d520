/*
 * Keeps the process-wide table of themes by name, together with the current theme's name, and
 * answers look-ups from it. loadThemes() fills the table and setAppTheme() chooses from it, so a
 * theme must be loaded before it can be chosen. Each look-up finds the theme by name again, so
 * replacing a table entry leaves no stale pointer behind.
 */
#include "Toou2D/TThemeManager.h"

#include <QDebug>
#include <QDir>
#include <QQmlEngine>

TThemeManager::TThemeManager(QObject* parent) : QObject(parent) {}

TThemeManager* TThemeManager::instance()
{
    // Created on first use and never deleted, so it outlives any engine.
    static TThemeManager* manager = new TThemeManager;
    return manager;
}

TThemeManager* TThemeManager::create(QQmlEngine*, QJSEngine*)
{
    TThemeManager* manager = instance();
    // Without this the QML engine would own the singleton and delete it on teardown, while
    // instance() still hands it out.
    QQmlEngine::setObjectOwnership(manager, QQmlEngine::CppOwnership);
    return manager;
}

namespace {
QString localPath(const QString& path)
{
    // "qrc:/themes" becomes ":/themes", the form that QDir reads.
    if (path.startsWith(QLatin1String("qrc:")))
        return QLatin1Char(':') + path.mid(4);
    if (path.startsWith(QLatin1String("file://")))
        return path.mid(7);
    return path;
}
}

void TThemeManager::loadThemes(const QStringList& paths)
{
    bool added = false;
    for (const QString& path : paths) {
        const QDir dir(localPath(path));
        for (const QString& sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            bool ok = false;
            TTheme theme = TTheme::load(dir.filePath(sub), &ok);
            if (!ok) {
                qWarning().noquote() << "[Toou2D] theme folder without main.ini:" << dir.filePath(sub);
                continue;
            }
            // A theme of the same name replaces the earlier one; sub-folders come in name order,
            // so the last one wins.
            m_themes.insert(theme.name(), theme);
            added = true;
        }
    }
    if (added) {
        emit themesChanged();
        if (!m_current.isEmpty())
            emit appThemeChanged(); // the current theme may have been read anew
    }
}

void TThemeManager::setAppTheme(const QString& name)
{
    if (name == m_current)
        return;
    // An empty name passes this check and clears the current theme.
    if (!name.isEmpty() && !m_themes.contains(name)) {
        qWarning().noquote() << "[Toou2D] unknown theme:" << name;
        return;
    }
    m_current = name;
    emit appThemeChanged();
}

bool TThemeManager::hasClass(const QString& className) const
{
    const auto theme = m_themes.constFind(m_current);
    return theme != m_themes.constEnd() && theme->hasClass(className);
}

bool TThemeManager::lookup(const QString& className, const QString& group, const QString& state,
                           const QString& key, QString* value) const
{
    const auto theme = m_themes.constFind(m_current);
    if (theme == m_themes.constEnd())
        return false;
    return theme->lookup(className, group, state, key, value);
}
