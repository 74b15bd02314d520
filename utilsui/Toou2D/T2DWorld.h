#pragma once

#include <QObject>
#include <QQmlParserStatus>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

// Declared once in a program's top-level QML document: loads the themes below the paths and
// makes the start theme current.
class T2DWorld : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QString appStartupTheme READ appStartupTheme WRITE setAppStartupTheme NOTIFY appStartupThemeChanged)
    Q_PROPERTY(QStringList appThemePaths READ appThemePaths WRITE setAppThemePaths NOTIFY appThemePathsChanged)

public:
    explicit T2DWorld(QObject* parent = nullptr);

    QString appStartupTheme() const { return m_startupTheme; }
    void setAppStartupTheme(const QString& value);
    QStringList appThemePaths() const { return m_paths; }
    void setAppThemePaths(const QStringList& value);

    void classBegin() override {}
    void componentComplete() override;

signals:
    void appStartupThemeChanged();
    void appThemePathsChanged();

private:
    void activateStartupTheme();

    QString m_startupTheme;
    QStringList m_paths;
};
