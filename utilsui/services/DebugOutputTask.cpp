/*
 * Keeps its own tag and event, so the line can be built and logged later, when a thread pool calls
 * run().
 */
#include "services/DebugOutputTask.h"

#include <QtDebug>

DebugOutputTask::DebugOutputTask(const QString& tag, const InfoEventData& data)
    : m_tag(tag)
    , m_data(data)
{
    setAutoDelete(true);
}

QString DebugOutputTask::text() const
{
    // One arg() call fills all markers in a single pass, so a window title containing "%2" is not
    // expanded.
    QString line = QStringLiteral("[%1] window: %2 activity: %3 source: %4")
                       .arg(m_tag, m_data.window, m_data.activity, m_data.source);
    if (!m_data.attributeMap.isEmpty()) {
        line += QStringLiteral(" attr:");
        for (auto it = m_data.attributeMap.cbegin(); it != m_data.attributeMap.cend(); ++it)
            line += QStringLiteral(" {%1:%2}").arg(it.key(), it.value().toString());
    }
    return line;
}

void DebugOutputTask::run()
{
    qDebug().noquote() << text();
}
