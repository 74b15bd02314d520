/*
 * Keeps a chain of open collectors for each thread, linked through m_outer, and counts a replaced
 * value in the innermost one.
 */
#include "project/ReadWarnings.h"

#include <QDebug>

namespace {
thread_local ReadWarnings* t_current = nullptr;
constexpr int kNamedFields = 5;
}

ReadWarnings::ReadWarnings(const QString& filePath)
    : m_filePath(filePath)
    , m_outer(t_current)
{
    t_current = this;
}

ReadWarnings::~ReadWarnings()
{
    // Collectors must close in reverse order, on the thread that opened them.
    t_current = m_outer;
    if (m_count > 0)
        qWarning() << "文件中的数值无效或超出范围，已改用默认值:" << m_filePath << "个数:" << m_count
                   << "字段:" << m_fields.join(QLatin1Char(','));
}

void ReadWarnings::replaced(const QString& field)
{
    ReadWarnings* current = t_current;
    if (!current) {
        qWarning() << "数值无效或超出范围，已改用默认值:" << field;
        return;
    }
    ++current->m_count;
    // Names are distinct and stop at five while the count goes on: seven bad values in two fields
    // give 7 and two names.
    if (current->m_fields.size() < kNamedFields && !current->m_fields.contains(field))
        current->m_fields.append(field);
}
