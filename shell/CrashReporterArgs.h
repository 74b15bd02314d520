#pragma once

#include <QString>
#include <QtGlobal>

// What a program's IxoGetCrashReporterArgs writes for an outside crash reporter:
// " --duration <ms> --source <source>", at most size - 1 wide characters and a terminating
// zero; a size below 1 writes nothing.
void writeCrashReporterArgs(wchar_t* buffer, int size, qint64 durationMs, const QString& source);
// The application object's uptime; 0 without one.
qint64 crashReporterUptimeMs();
