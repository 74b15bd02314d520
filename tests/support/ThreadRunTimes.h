#pragma once

#include <QString>
#include <QtGlobal>

#include <map>

// What the scheduler counts for the threads of a process (/proc/<pid>/task/*/schedstat): how
// long they ran and how often they were given a processor (each wake-up at least once), finer
// than the 10 ms grains of clock ticks. Threads are named as the kernel names them and those of
// one name are added up; the main thread, the GUI's, is "GUI thread", apart from the threads
// that took the program's name from it (x264's, say).
namespace ThreadRunTimes {

struct Use
{
    qint64 runNs = 0;
    qint64 runs = 0;
};

std::map<QString, Use> of(qint64 pid);
// What each name's threads gained from one reading to a later one. A thread that ended
// meanwhile takes its time with it, so a name's sum may even fall: nothing is counted then.
std::map<QString, Use> gained(const std::map<QString, Use>& before, const std::map<QString, Use>& after);

} // namespace ThreadRunTimes
