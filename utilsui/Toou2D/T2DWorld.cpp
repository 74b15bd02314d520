#include "Toou2D/T2DWorld.h"

#include "Toou2D/TThemeManager.h"

T2DWorld::T2DWorld(QObject* parent) : QObject(parent) {}

void T2DWorld::setAppStartupTheme(const QString& value)
{
    if (m_startupTheme == value)
        return;
    m_startupTheme = value;
    emit appStartupThemeChanged();
    activateStartupTheme();
}

void T2DWorld::setAppThemePaths(const QStringList& value)
{
    if (m_paths == value)
        return;
    m_paths = value;
    emit appThemePathsChanged();
    TThemeManager::instance()->loadThemes(m_paths);
    activateStartupTheme();
}

// Themes load as soon as the properties are assigned, so that every widget of the same
// document finds its theme current when it completes, whatever the order of completion.
void T2DWorld::activateStartupTheme()
{
    TThemeManager* manager = TThemeManager::instance();
    if (!m_startupTheme.isEmpty() && manager->themes().contains(m_startupTheme))
        manager->setAppTheme(m_startupTheme);
}

void T2DWorld::componentComplete()
{
    if (!m_startupTheme.isEmpty())
        TThemeManager::instance()->setAppTheme(m_startupTheme); // warns when the theme is unknown
}
