#pragma once

#include "Toou2D/TIniFile.h"

#include <QHash>
#include <QString>

// One theme folder: "main.ini" with its [CONTROLS] table and one class file per theme class.
class TTheme
{
public:
    static TTheme load(const QString& folder, bool* ok = nullptr);

    QString name() const { return m_name; }
    bool hasClass(const QString& className) const { return m_classes.contains(className); }
    // Section look-up of one key: "[group:state]", "[:state]", "[group]", "[GENERAL]".
    bool lookup(const QString& className, const QString& group, const QString& state,
                const QString& key, QString* value) const;

private:
    QString m_name;
    QHash<QString, TIniFile> m_classes;
};
