#pragma once

// This process's System V shared memory, which MIT-SHM captures share with the X server.
namespace SharedMemorySegments {
// Segments mapped into this process now.
int attached();
// Segments this process made that still exist: one marked for removal goes once the last
// process attached to it (the X server too) has detached it.
int made();
}
