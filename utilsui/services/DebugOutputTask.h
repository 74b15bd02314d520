#pragma once

#include "services/InfoEventData.h"

#include <QRunnable>
#include <QString>

// Writes one usage event to the log; deletes itself after running.
class DebugOutputTask : public QRunnable
{
public:
    DebugOutputTask(const QString& tag, const InfoEventData& data);
    void run() override;
    // The line it logs.
    QString text() const;

private:
    QString m_tag;
    InfoEventData m_data;
};
