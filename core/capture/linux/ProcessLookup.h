#pragma once

#include <QString>

// What /proc tells of a process.
namespace ProcessLookup {
// The executable's path, empty when the process is gone or not ours to look at.
QString executablePath(qint64 pid);
// The executable's file name, else the kernel's short name of the process.
QString name(qint64 pid);
}
