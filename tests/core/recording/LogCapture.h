/*
 * Redirects Qt's log messages into a list for the object's lifetime, then puts the previous
 * handler back. A static pointer leads the handler to the object, so one capture may live at a
 * time.
 */
#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Collects the log lines written while it lives (warnings prefixed "W: ").
class LogCapture
{
public:
    LogCapture()
    {
        // Set before the handler is installed, so the first message already finds its target.
        s_current = this;
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList lines() const
    {
        // Returns a copy taken under the lock, since other threads may log meanwhile.
        QMutexLocker lock(&m_mutex);
        return m_lines;
    }
    // Lines holding the text.
    int count(const QString& text) const { return int(lines().filter(text).size()); }
    bool has(const QString& text) const { return count(text) > 0; }
    // The text must directly follow the prefix, so pass the beginning of the message.
    bool hasWarning(const QString& text) const { return lines().filter(QStringLiteral("W: ") + text).size() > 0; }
    // Where the first line holding the text is, -1 when none.
    int indexOf(const QString& text) const
    {
        const QStringList all = lines();
        for (int i = 0; i < all.size(); ++i) {
            if (all[i].contains(text))
                return i;
        }
        return -1;
    }
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_lines.clear();
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& message)
    {
        LogCapture* self = s_current;
        if (!self)
            return;
        QMutexLocker lock(&self->m_mutex);
        // Types other than warnings, criticals included, are stored without a prefix.
        self->m_lines.append((type == QtWarningMsg ? QStringLiteral("W: ") : QString()) + message);
    }

    inline static LogCapture* s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    mutable QMutex m_mutex;
    QStringList m_lines;
};
