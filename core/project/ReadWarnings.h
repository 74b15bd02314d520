#pragma once

#include <QString>
#include <QStringList>

// Collects the values of one file that its reader replaced by their read defaults (not a
// finite number, or outside the range later arithmetic can hold), so a damaged file gets one
// warning instead of one per value. A reader opens one on its thread while it reads a file;
// readers of parts of the file report through replaced().
class ReadWarnings
{
public:
    explicit ReadWarnings(const QString& filePath);
    // Warns once, naming the file, the count and the first fields replaced.
    ~ReadWarnings();

    ReadWarnings(const ReadWarnings&) = delete;
    ReadWarnings& operator=(const ReadWarnings&) = delete;

    // Counts a replaced value in the file being read on this thread; without one, warns at once.
    static void replaced(const QString& field);

    int count() const { return m_count; }

private:
    QString m_filePath;
    QStringList m_fields;
    int m_count = 0;
    ReadWarnings* m_outer = nullptr;
};
