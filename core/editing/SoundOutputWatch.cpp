/*
 * A single thread polls the device through the hooks and moves between two states, playing and
 * lost. On a loss it closes the device and counts frames from that moment. Each pass while lost
 * first issues the requests that elapsed time has made due, then tries to reopen once the retry
 * time has come; success returns it to polling.
 */
#include "editing/SoundOutputWatch.h"

#include <QDebug>

#include <pthread.h>

#include <algorithm>
#include <cstring>

namespace {
using Clock = std::chrono::steady_clock;

// How often a playing device's server is asked after; and, while it is lost, how often the
// watch asks for sound in its stead (so the size of those requests).
constexpr std::chrono::milliseconds kLookEvery{100};
constexpr std::chrono::milliseconds kRequestEvery{10};

long long msBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}
} // namespace

SoundOutputWatch::SoundOutputWatch(int sampleRate, int bytesPerFrame, Hooks hooks)
    : m_sampleRate(std::max(1, sampleRate))
    , m_bytesPerFrame(std::max(1, bytesPerFrame))
    , m_hooks(std::move(hooks))
{
}

SoundOutputWatch::~SoundOutputWatch()
{
    stop();
}

void SoundOutputWatch::start()
{
    if (m_thread.joinable())
        return;
    m_stopping = false;
    m_lost = false;
    m_thread = std::thread([this] { run(); });
    pthread_setname_np(m_thread.native_handle(), "sound.out.watch");
}

void SoundOutputWatch::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void SoundOutputWatch::run()
{
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        m_wake.wait_for(lock, m_lost ? kRequestEvery : kLookEvery, [this] { return m_stopping; });
        if (m_stopping)
            break;
        // The hooks run unlocked, so stop() can set its flag during a slow reopen; its join then
        // waits for this pass to finish.
        lock.unlock();
        const Clock::time_point now = Clock::now();
        if (!m_lost && m_hooks.lost()) {
            qWarning().noquote() << QStringLiteral("[Audio] 声音服务器已断开：输出设备以静音继续播放，每 %1 ms 重开")
                                        .arg(kRetryMs.count());
            m_hooks.close();
            m_lost = true;
            m_lostSince = now;
            m_framesRequested = 0;
            // Makes the first reopen attempt fall in this same pass, not kRetryMs later.
            m_nextTry = now;
        }
        if (m_lost) {
            requestDue(Clock::now());
            if (Clock::now() >= m_nextTry) {
                if (m_hooks.reopen()) {
                    m_lost = false;
                    qInfo().noquote() << QStringLiteral("[Audio] 输出设备已恢复，中断 %1 ms").arg(msBetween(m_lostSince, Clock::now()));
                } else {
                    m_nextTry = Clock::now() + kRetryMs;
                }
            }
        }
        lock.lock();
    }
}

void SoundOutputWatch::requestDue(Clock::time_point now)
{
    // Counted from the loss, not from the last pass, so late wake-ups and rounding do not add up.
    // At 48000 Hz, 25 ms after the loss 1200 frames are due, requested as 480, 480 and 240.
    const long long due = std::chrono::duration_cast<std::chrono::microseconds>(now - m_lostSince).count()
        * m_sampleRate / 1000000;
    const long long piece = std::max<long long>(1, m_sampleRate * kRequestEvery.count() / 1000);
    m_buffer.resize(std::size_t(piece) * std::size_t(m_bytesPerFrame));
    while (m_framesRequested < due) {
        const auto frames = unsigned(std::min(piece, due - m_framesRequested));
        // Cleared for each piece, as the previous request may have left sound in it.
        std::memset(m_buffer.data(), 0, m_buffer.size());
        m_hooks.request(m_buffer.data(), frames);
        m_framesRequested += frames;
    }
}
