#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// A theme INI file: sections of key/value text. Section names may hold ':' (state sections
// such as "[close_btn:hover]") and values may hold '#' (colours), which QSettings would read
// as a comment, so the theme files have a reader of their own.
class TIniFile
{
public:
    static TIniFile parse(const QByteArray& data);
    static TIniFile load(const QString& path, bool* ok = nullptr);

    bool hasSection(const QString& section) const { return m_sections.contains(section); }
    // The value of key in section; found is false when the section lacks the key.
    QString value(const QString& section, const QString& key, bool* found = nullptr) const;
    QStringList sections() const { return m_order; }
    QStringList keys(const QString& section) const;

private:
    QHash<QString, QHash<QString, QString>> m_sections;
    QStringList m_order;
};
