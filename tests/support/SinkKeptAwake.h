#pragma once

#include <QProcess>
#include <QString>

// A plain recording of a sink's monitor in short fragments, for as long as it lives. An idle
// null sink renders two seconds at a time and lets a new stream in only when that block ends;
// with a listener it renders in short blocks, as a sound card plays, so a stream sounds when
// it is played.
class SinkKeptAwake
{
public:
    // Starts listening to the sink (empty: the test's null sink) and waits until it renders in
    // short blocks; false when it could not.
    bool start(const QString& sink = QString());
    ~SinkKeptAwake();

private:
    QProcess m_process;
};
