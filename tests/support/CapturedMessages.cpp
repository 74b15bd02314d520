/*
 * One process-wide list of Qt log messages stands behind every instance, filled by a handler that
 * the constructor installs and the destructor swaps for the earlier one.
 */
#include "CapturedMessages.h"

#include <QMutex>

namespace {
QMutex mutex;
QList<CapturedMessages::Message> captured;
QtMessageHandler forward = nullptr;

void capture(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    {
        QMutexLocker lock(&mutex);
        captured.append({type, text});
    }
    // The lock ends before forwarding, because the mutex is not recursive and a handler that logs
    // would otherwise block on it.
    if (forward)
        forward(type, context, text);
}
} // namespace

CapturedMessages::CapturedMessages()
{
    clear();
    m_previous = qInstallMessageHandler(capture);
    forward = m_previous;
}

CapturedMessages::~CapturedMessages()
{
    qInstallMessageHandler(m_previous);
    forward = nullptr;
}

QList<CapturedMessages::Message> CapturedMessages::messages() const
{
    QMutexLocker lock(&mutex);
    return captured;
}

int CapturedMessages::count(QtMsgType type, const QString& fragment) const
{
    int n = 0;
    for (const Message& m : messages()) {
        if (m.type == type && m.text.contains(fragment))
            ++n;
    }
    return n;
}

void CapturedMessages::clear()
{
    QMutexLocker lock(&mutex);
    captured.clear();
}
