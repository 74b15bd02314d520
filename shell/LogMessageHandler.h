#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <functional>

// The process' Qt message handler: appends every message to the daily log files shared by
// the recorder and the editor. Install it first thing in main().
void outputMessage(QtMsgType type, const QMessageLogContext& context, const QString& message);

namespace LogMessageHandler {
// "<user cache folder>/KorvantaLogs": a per-user folder, unlike the shared temporary one.
QString logFolderPath();
// The label that starts a line of that message type.
QString labelFor(QtMsgType type);
// One line as written, "\r\n" included.
QByteArray formatLine(QtMsgType type, const QTime& time, const QString& message);
// Replaces the clock (tests only); an empty function restores the system clock.
void setClockForTesting(std::function<QDateTime()> clock);
}
