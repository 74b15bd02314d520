#pragma once

// Busy processes beside a benchmark, as other programs on a user's machine would be: each
// spins on one core until it is stopped, and dies with the benchmark.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

namespace BusyLoad {

inline std::vector<pid_t> start(int count)
{
    std::vector<pid_t> pids;
    for (int i = 0; i < count; ++i) {
        const pid_t child = fork();
        if (child == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            volatile unsigned long spins = 0;
            for (;;)
                spins = spins + 1;
        }
        if (child > 0)
            pids.push_back(child);
    }
    return pids;
}

inline void stop(std::vector<pid_t>& pids)
{
    for (pid_t pid : pids)
        kill(pid, SIGKILL);
    for (pid_t pid : pids)
        waitpid(pid, nullptr, 0);
    pids.clear();
}

} // namespace BusyLoad
