// Memory that a recording's threads have freed goes back to the system: large blocks the moment
// they are freed, the rest that the allocator's pools hold free once the recording is over. The
// resident anonymous memory of the process is read from /proc.
#include "recording/FreedMemory.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

namespace {

long anonymousKb()
{
    long kb = -1;
    if (FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status))
            if (std::sscanf(line, "RssAnon: %ld", &kb) == 1)
                break;
        std::fclose(status);
    }
    return kb;
}

// Writes the block and lets the compiler see it escape, so that it keeps the allocation.
void* written(void* block, std::size_t bytes)
{
    std::memset(block, 1, bytes);
    asm volatile("" : : "r"(block) : "memory");
    return block;
}

// On a thread that then ends, as a recording's encoder threads do.
void onAThreadThatEnds(const std::function<void()>& work)
{
    std::thread(work).join();
}

// Frames' worth of blocks, each written and freed in turn.
void largeBlocksComeAndGo()
{
    constexpr std::size_t kBytes = 8 * 1024 * 1024;
    for (int i = 0; i < 4; ++i)
        std::free(written(std::malloc(kBytes), kBytes));
}

bool sanitized()
{
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#endif
#endif
    return false;
}

} // namespace

TEST(FreedMemory, LargeBlocksGoBackAsTheyAreFreed)
{
    if (sanitized())
        GTEST_SKIP() << "the sanitizer's allocator stands in for glibc's";
    // The allocator as it comes, in a process of its own: once a large block was freed, the next
    // ones are taken from the thread's pool, which keeps them when they are freed.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const long before = anonymousKb();
        onAThreadThatEnds(largeBlocksComeAndGo);
        _exit(anonymousKb() - before > 4 * 1024 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the allocator as it comes gave the blocks back itself";

    FreedMemory::giveLargeBlocksBackWhenFreed();
    const long before = anonymousKb();
    onAThreadThatEnds(largeBlocksComeAndGo);
    EXPECT_LT(anonymousKb() - before, 1024);
}

TEST(FreedMemory, WhatThePoolsHoldFreeGoesBackOnRelease)
{
    if (sanitized())
        GTEST_SKIP() << "the sanitizer's allocator stands in for glibc's";
    FreedMemory::giveLargeBlocksBackWhenFreed();
    // 64 MiB in blocks of 64 KiB with a small one kept after each: freed, the large ones leave
    // holes in the pool, which no free gives back by itself.
    constexpr int kBlocks = 1024;
    constexpr std::size_t kBytes = 64 * 1024;
    std::vector<void*> blocks;
    std::vector<void*> kept;
    blocks.reserve(kBlocks);
    kept.reserve(kBlocks);
    const long before = anonymousKb();
    for (int i = 0; i < kBlocks; ++i) {
        blocks.push_back(written(std::malloc(kBytes), kBytes));
        kept.push_back(written(std::malloc(16), 16));
    }
    for (void* block : blocks)
        std::free(block);
    EXPECT_GT(anonymousKb() - before, 48 * 1024) << "the pool gave the holes back by itself";
    FreedMemory::release();
    EXPECT_LT(anonymousKb() - before, 8 * 1024);
    for (void* block : kept)
        std::free(block);
}
