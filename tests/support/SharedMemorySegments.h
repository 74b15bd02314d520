#pragma once

#include <QSet>

// This process's System V shared memory, which MIT-SHM captures share with the X server.
namespace SharedMemorySegments {
// Segments mapped into this process now.
int attached();
// The ids of the segments this process made that still exist: one marked for removal goes
// once the last process attached to it (the X server too) has detached it, so one given back
// by an earlier case may still be on its way out.
QSet<int> made();
// Of those made now, the ones not among the earlier ids.
int madeSince(const QSet<int>& earlier);
}
