#pragma once

#include "Toou2D/TTheme.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The process' themes and the current one. Every binder re-applies its values when the
// current theme changes.
class TThemeManager : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString appTheme READ appTheme WRITE setAppTheme NOTIFY appThemeChanged)
    Q_PROPERTY(bool appThemeInvalid READ appThemeInvalid NOTIFY appThemeChanged)
    Q_PROPERTY(QStringList themes READ themes NOTIFY themesChanged)

public:
    static TThemeManager* instance();
    static TThemeManager* create(QQmlEngine*, QJSEngine*);

    QString appTheme() const { return m_current; }
    bool appThemeInvalid() const { return m_current.isEmpty(); }
    QStringList themes() const { return m_themes.keys(); }

    // Reads every sub-folder of each path as one theme; "qrc:" paths name resources.
    Q_INVOKABLE void loadThemes(const QStringList& paths);
    // An empty name leaves no theme current; a name that is not loaded changes nothing.
    Q_INVOKABLE void setAppTheme(const QString& name);

    bool hasClass(const QString& className) const;
    bool lookup(const QString& className, const QString& group, const QString& state,
                const QString& key, QString* value) const;

signals:
    void appThemeChanged();
    void themesChanged();

private:
    explicit TThemeManager(QObject* parent = nullptr);

    QHash<QString, TTheme> m_themes;
    QString m_current;
};
