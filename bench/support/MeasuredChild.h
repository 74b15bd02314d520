#pragma once

// What the benchmarks share to measure a command line run beside their own code: the CPU time
// and peak memory of a finished child process, and of this process.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace MeasuredChild {

inline double cpuSeconds(const rusage& usage)
{
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// CPU seconds this process has used so far.
inline double ownCpuSeconds()
{
    rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    return cpuSeconds(usage);
}

// Starts counting this process's peak resident memory from what it holds now (what it did
// before, making fixtures say, is left out).
inline void resetOwnPeakMemory()
{
    if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

// This process's peak resident memory in MB since it started or the last reset.
inline double ownPeakMemoryMb()
{
    double kb = 0;
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f))
            if (std::strncmp(line, "VmHWM:", 6) == 0)
                kb = std::atof(line + 6);
        std::fclose(f);
    }
    return kb / 1024.0;
}

struct Result
{
    bool exitedCleanly = false;
    double cpuSeconds = 0;
    double peakMemoryMb = 0;
};

// Runs the program of a null-terminated argument list to its end.
inline Result run(const std::vector<const char*>& argv)
{
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv.front(), const_cast<char* const*>(argv.data()));
        _exit(127);
    }
    int status = 0;
    rusage usage = {};
    Result result;
    if (child < 0 || wait4(child, &status, 0, &usage) != child)
        return result;
    result.exitedCleanly = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    result.cpuSeconds = cpuSeconds(usage);
    result.peakMemoryMb = double(usage.ru_maxrss) / 1024.0;
    return result;
}

} // namespace MeasuredChild
