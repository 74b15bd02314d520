#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

// While alive, records every Qt log message of the process (and still prints it).
class CapturedMessages
{
public:
    struct Message {
        QtMsgType type;
        QString text;
    };

    CapturedMessages();
    ~CapturedMessages();
    CapturedMessages(const CapturedMessages&) = delete;
    CapturedMessages& operator=(const CapturedMessages&) = delete;

    QList<Message> messages() const;
    // Messages of that type whose text contains the fragment.
    int count(QtMsgType type, const QString& fragment) const;
    void clear();

private:
    QtMessageHandler m_previous;
};
