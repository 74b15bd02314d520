#pragma once

// What the benchmarks share to measure a command line run beside their own code: the CPU time
// of a finished child process, and of this process.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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

struct Result
{
    bool exitedCleanly = false;
    double cpuSeconds = 0;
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
    return result;
}

} // namespace MeasuredChild
