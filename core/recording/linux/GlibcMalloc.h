#pragma once

#include <cstddef>

// glibc's malloc: its own mapping for every block from a threshold up, and its arenas' free
// pages given back to the kernel.
class GlibcMalloc
{
public:
    // A fixed threshold also ends glibc's raising it (and the trim threshold with it) each time
    // a mapped block is freed, which would keep ever larger blocks in the arenas.
    static void mapBlocksFrom(std::size_t bytes);
    // Logs how much resident memory went back and how long it took.
    static void trim();
};
