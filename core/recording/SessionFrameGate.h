#pragma once

#include <QString>

#include <condition_variable>
#include <mutex>

class FrameData;
class RecordSession;

// Lets frames from the captures' threads into the running recording's session without the GUI
// thread. Frames pass in parallel; close() waits for those on their way in, so once it returns
// none reaches the session it let in, which may then go.
class SessionFrameGate
{
public:
    void open(RecordSession* session);
    void close();
    // Any thread; does not take the frame. Nothing happens while closed.
    void submit(const QString& layerId, FrameData* frame);

private:
    std::mutex m_mutex;
    std::condition_variable m_drained;
    RecordSession* m_session = nullptr;
    int m_passing = 0;
};
