#pragma once

#include <cstddef>

// How memory a recording no longer needs goes back to the system. The allocator keeps what is
// freed in its pools (one for each thread that allocated), resident and counted as the idle
// recorder's until something reuses it; a thread's pool keeps even what lies free at its end.
class FreedMemory
{
public:
    // At or above this size a block gets a mapping of its own, given back the moment it is
    // freed: a recording's frames and encoder buffers, allocated a few times a recording.
    static constexpr std::size_t kLargeBlockBytes = 1024 * 1024;

    // Once, at program start, before other threads run.
    static void giveLargeBlocksBackWhenFreed();
    // Once a recording is over and its threads are gone: what the pools hold free goes back.
    static void release();
};
