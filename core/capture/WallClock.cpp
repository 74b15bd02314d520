/*
 * Reads the system clock, which may jump when the time is set.
 */
#include "capture/WallClock.h"

#include <chrono>

qint64 WallClock::nowUsec()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}
