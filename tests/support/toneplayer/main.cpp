// korvanta_toneplayer [--device=SINK] [--client-name=NAME] [--reconnect] FREQ:START:SECONDS ...
// Plays each tone on its own new playback stream of this one process, starting START seconds
// after launch, so tests can watch a process open, close and overlap streams. With
// --reconnect a tone whose server went away opens a new stream as soon as a server answers,
// as desktop programs do, and plays on until its time is up.
#include <pulse/error.h>
#include <pulse/simple.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Tone
{
    double frequency = 0;
    double start = 0;
    double seconds = 0;
};

void play(const Tone& tone, const char* device, const char* clientName, bool reconnect)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(tone.start));
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(tone.seconds);
    pa_sample_spec sampleSpec;
    sampleSpec.format = PA_SAMPLE_S16LE;
    sampleSpec.rate = 48000;
    sampleSpec.channels = 2;
    const long total = long(tone.seconds * sampleSpec.rate);
    const long chunk = sampleSpec.rate / 100;
    std::vector<short> buffer(std::size_t(chunk) * 2);
    long at = 0;
    for (;;) {
        int error = 0;
        pa_simple* stream = pa_simple_new(nullptr, clientName, PA_STREAM_PLAYBACK, device, "tone", &sampleSpec,
                                          nullptr, nullptr, &error);
        if (!stream) {
            std::fprintf(stderr, "toneplayer: %s\n", pa_strerror(error));
            if (!reconnect || std::chrono::steady_clock::now() >= end)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            continue;
        }
        bool broken = false;
        // Until the tone's length is played, or, reconnecting, until its time is up.
        while (reconnect ? std::chrono::steady_clock::now() < end : at < total) {
            const long frames = reconnect ? chunk : std::min(chunk, total - at);
            for (long i = 0; i < frames; ++i) {
                const double v = 0.3 * std::sin(2.0 * M_PI * tone.frequency * double(at + i) / sampleSpec.rate);
                buffer[std::size_t(i) * 2] = buffer[std::size_t(i) * 2 + 1] = short(std::lround(v * 32767));
            }
            if (pa_simple_write(stream, buffer.data(), std::size_t(frames) * 4, &error) < 0) {
                broken = true;
                break;
            }
            at += frames;
        }
        if (!broken)
            pa_simple_drain(stream, &error);
        pa_simple_free(stream);
        if (!broken || !reconnect)
            return;
    }
}

} // namespace

int main(int argc, char** argv)
{
    const char* device = nullptr;
    const char* clientName = "korvanta-toneplayer";
    bool reconnect = false;
    std::vector<Tone> tones;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--device=", 9) == 0) {
            device = argv[i] + 9;
        } else if (std::strncmp(argv[i], "--client-name=", 14) == 0) {
            clientName = argv[i] + 14;
        } else if (std::strcmp(argv[i], "--reconnect") == 0) {
            reconnect = true;
        } else {
            Tone tone;
            if (std::sscanf(argv[i], "%lf:%lf:%lf", &tone.frequency, &tone.start, &tone.seconds) != 3) {
                std::fprintf(stderr, "toneplayer: bad tone %s\n", argv[i]);
                return 2;
            }
            tones.push_back(tone);
        }
    }
    std::vector<std::thread> players;
    for (const Tone& tone : tones)
        players.emplace_back(play, tone, device, clientName, reconnect);
    for (std::thread& player : players)
        player.join();
    return 0;
}
