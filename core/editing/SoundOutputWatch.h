#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Keeps a sound device's requests coming once its sound server has gone away: from then on
// this thread asks for the sound at the real rate in the device's stead, the sound dropped, so
// the clock the requests drive runs on; and it opens the device again every kRetryMs until it
// plays.
class SoundOutputWatch
{
public:
    static constexpr std::chrono::milliseconds kRetryMs{250};

    struct Hooks
    {
        // Whether the device's server has gone; asked now and then while it plays.
        std::function<bool()> lost;
        // Closes the lost device.
        std::function<void()> close;
        // Opens and starts it again; true once it plays.
        std::function<bool()> reopen;
        // One request in the device's stead: fills frames of the buffer, handed over silent.
        std::function<void(void* output, unsigned frames)> request;
    };

    SoundOutputWatch(int sampleRate, int bytesPerFrame, Hooks hooks);
    ~SoundOutputWatch();

    SoundOutputWatch(const SoundOutputWatch&) = delete;
    SoundOutputWatch& operator=(const SoundOutputWatch&) = delete;

    // Watches from now, the device playing.
    void start();
    // Joins the thread; not from the hooks.
    void stop();

private:
    void run();
    // While lost: the requests due since the last one, in pieces of a device's size.
    void requestDue(std::chrono::steady_clock::time_point now);

    const int m_sampleRate;
    const int m_bytesPerFrame;
    const Hooks m_hooks;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::thread m_thread;
    // The watch's own thread only.
    bool m_lost = false;
    std::chrono::steady_clock::time_point m_lostSince;
    std::chrono::steady_clock::time_point m_nextTry;
    long long m_framesRequested = 0; // since m_lostSince
    std::vector<unsigned char> m_buffer;
};
