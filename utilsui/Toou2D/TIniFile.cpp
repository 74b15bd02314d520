/*
 * Parses INI text line by line into a hash of sections, each a hash of keys, and remembers the
 * order in which sections first appear. load() reads a file and passes its bytes to parse(); the
 * lookups then work on memory alone.
 */
#include "Toou2D/TIniFile.h"

#include <QFile>

namespace {
QString unquoted(QString value)
{
    // Removes one pair of quotes; the length check keeps a lone quote as it is.
    if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
        value = value.mid(1, value.size() - 2);
    return value;
}
}

TIniFile TIniFile::parse(const QByteArray& data)
{
    TIniFile file;
    QByteArray text = data;
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);
    QString current;
    const QList<QByteArray> lines = text.split('\n');
    for (const QByteArray& raw : lines) {
        // Trimming also removes the carriage return of files with Windows line ends.
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            const qsizetype close = line.indexOf(QLatin1Char(']'));
            if (close < 0) {
                current = QString(); // an unclosed header names nothing; its keys go nowhere
                continue;
            }
            current = line.mid(1, close - 1).trimmed();
            // A repeated header continues its section and is not listed twice.
            if (!file.m_sections.contains(current)) {
                file.m_sections.insert(current, {});
                file.m_order.append(current);
            }
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Drops lines without a key or an equals sign, and keys before the first header.
        if (eq <= 0 || current.isNull())
            continue;
        const QString key = line.left(eq).trimmed();
        if (key.isEmpty() || key.startsWith(QLatin1Char('#')))
            continue;
        // Split at the first equals sign, so the value may hold more of them; a later duplicate
        // key replaces the earlier one.
        file.m_sections[current].insert(key, unquoted(line.mid(eq + 1).trimmed()));
    }
    return file;
}

TIniFile TIniFile::load(const QString& path, bool* ok)
{
    QFile f(path);
    const bool opened = f.open(QIODevice::ReadOnly);
    if (ok)
        *ok = opened;
    if (!opened)
        return {};
    return parse(f.readAll());
}

QString TIniFile::value(const QString& section, const QString& key, bool* found) const
{
    const auto s = m_sections.constFind(section);
    if (s != m_sections.constEnd()) {
        const auto v = s->constFind(key);
        if (v != s->constEnd()) {
            if (found)
                *found = true;
            return *v;
        }
    }
    // Tells a missing key from one whose value is empty.
    if (found)
        *found = false;
    return {};
}

QStringList TIniFile::keys(const QString& section) const
{
    return m_sections.value(section).keys();
}
