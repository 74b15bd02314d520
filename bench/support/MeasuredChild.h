#pragma once

// What the benchmarks share to measure a command line run beside their own code: the CPU time
// and peak memory of a finished child process, and of this process, and the machine's load.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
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

// Seconds the scheduler has run one thread of this process, by its task id (the main thread's
// is the process id): finer than the 10 ms grains of clock ticks.
inline double threadRunSeconds(pid_t tid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%d/schedstat", int(tid));
    unsigned long long ns = 0;
    if (FILE* file = std::fopen(path, "r")) {
        if (std::fscanf(file, "%llu", &ns) != 1)
            ns = 0;
        std::fclose(file);
    }
    return double(ns) / 1e9;
}

// CPU seconds another live process has used so far (a server both sides make work); 0 once it
// is gone.
inline double processCpuSeconds(pid_t pid)
{
    if (pid <= 0)
        return 0;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", int(pid));
    char line[1024] = {};
    FILE* file = std::fopen(path, "r");
    if (!file)
        return 0;
    const size_t length = std::fread(line, 1, sizeof line - 1, file);
    std::fclose(file);
    line[length] = 0;
    // Fields after the command name, which is in parentheses and may hold spaces.
    const char* rest = std::strrchr(line, ')');
    unsigned long long user = 0, system = 0;
    if (!rest || std::sscanf(rest + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &user, &system) != 2)
        return 0;
    return double(user + system) / double(sysconf(_SC_CLK_TCK));
}

inline double processesCpuSeconds(const std::vector<pid_t>& pids)
{
    double seconds = 0;
    for (pid_t pid : pids)
        seconds += processCpuSeconds(pid);
    return seconds;
}

// The peak resident memory of a live process in MiB (its VmHWM; 0 once it is gone). Not
// ru_maxrss: a child's counts the parent's memory at the fork.
inline double peakMiB(pid_t pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/status", int(pid));
    double kib = 0;
    if (FILE* file = std::fopen(path, "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, file))
            if (std::sscanf(line, "VmHWM: %lf", &kib) == 1)
                break;
        std::fclose(file);
    }
    return kib / 1024.0;
}

// This process's peak from now on: the high-water mark drops to what is resident now.
inline void restartOwnPeak()
{
    if (FILE* file = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", file);
        std::fclose(file);
    }
}

inline double ownPeakMiB()
{
    return peakMiB(getpid());
}

// The load averages over 1, 5 and 15 minutes: the machine is shared, and figures mean little
// without it.
inline std::string loadAverage()
{
    char text[64] = {};
    if (FILE* file = std::fopen("/proc/loadavg", "r")) {
        double a = 0, b = 0, c = 0;
        if (std::fscanf(file, "%lf %lf %lf", &a, &b, &c) == 3)
            std::snprintf(text, sizeof text, "%.2f %.2f %.2f", a, b, c);
        std::fclose(file);
    }
    return text[0] ? text : "?";
}

struct Result
{
    bool exitedCleanly = false;
    double cpuSeconds = 0;
    double wallSeconds = 0;
    double peakMiB = 0; // largest resident set of the child
};

struct Options
{
    // After this many seconds the child gets SIGINT (gst-launch-1.0 -e then ends its
    // stream and finishes the file); 0 lets it end by itself.
    double interruptAfterSeconds = 0;
    // Where its standard output goes; null leaves it on ours.
    const char* outputPath = nullptr;
};

// Runs the program of a null-terminated argument list to its end.
inline Result run(const std::vector<const char*>& argv, const Options& options = {})
{
    timespec start = {};
    clock_gettime(CLOCK_MONOTONIC, &start);
    const pid_t child = fork();
    if (child == 0) {
        if (options.outputPath) {
            const int output = open(options.outputPath, O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (output < 0 || dup2(output, STDOUT_FILENO) < 0)
                _exit(127);
        }
        execvp(argv.front(), const_cast<char* const*>(argv.data()));
        _exit(127);
    }
    int status = 0;
    rusage usage = {};
    Result result;
    if (child < 0)
        return result;
    bool interrupted = false;
    // The peak is read while the child lives; it only grows.
    for (;;) {
        const pid_t done = wait4(child, &status, WNOHANG, &usage);
        if (done == child)
            break;
        if (done < 0)
            return result;
        if (options.interruptAfterSeconds > 0 && !interrupted) {
            timespec now = {};
            clock_gettime(CLOCK_MONOTONIC, &now);
            if (double(now.tv_sec - start.tv_sec) + double(now.tv_nsec - start.tv_nsec) / 1e9
                >= options.interruptAfterSeconds) {
                kill(child, SIGINT);
                interrupted = true;
            }
        }
        result.peakMiB = std::max(result.peakMiB, peakMiB(child));
        usleep(20000);
    }
    result.exitedCleanly = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    timespec end = {};
    clock_gettime(CLOCK_MONOTONIC, &end);
    result.wallSeconds = double(end.tv_sec - start.tv_sec) + double(end.tv_nsec - start.tv_nsec) / 1e9;
    result.cpuSeconds = cpuSeconds(usage);
    return result;
}

} // namespace MeasuredChild
