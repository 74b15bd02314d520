#pragma once

#include <QtGlobal>

// The wall clock that frames and sound blocks are stamped by, finer than QDateTime's
// milliseconds.
namespace WallClock {
// Microseconds since the epoch.
qint64 nowUsec();
}
