// korvanta_toneplayer [--device=SINK] [--client-name=NAME] FREQ:START:SECONDS ...
// Plays each tone on its own new playback stream of this one process, starting START seconds
// after launch, so tests can watch a process open, close and overlap streams.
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

void play(const Tone& tone, const char* device, const char* clientName)
{
    // Each tone sleeps on its own thread and opens its stream only afterwards, so the stream does
    // not exist before its start time and tones can overlap.
    std::this_thread::sleep_for(std::chrono::duration<double>(tone.start));
    pa_sample_spec sampleSpec;
    sampleSpec.format = PA_SAMPLE_S16LE;
    sampleSpec.rate = 48000;
    sampleSpec.channels = 2;
    int error = 0;
    // The first null means the default server; a null device means the default sink.
    pa_simple* stream = pa_simple_new(nullptr, clientName, PA_STREAM_PLAYBACK, device, "tone", &sampleSpec,
                                      nullptr, nullptr, &error);
    if (!stream) {
        std::fprintf(stderr, "toneplayer: %s\n", pa_strerror(error));
        return;
    }
    // Lengths count frames, one sample for each channel: 0.5 s is 24000 frames, written in chunks
    // of 480 (10 ms). The buffer holds two shorts for each frame.
    const long total = long(tone.seconds * sampleSpec.rate);
    const long chunk = sampleSpec.rate / 100;
    std::vector<short> buffer(std::size_t(chunk) * 2);
    for (long at = 0; at < total; at += chunk) {
        const long frames = std::min(chunk, total - at);
        for (long i = 0; i < frames; ++i) {
            // The phase comes from the frame's place in the whole tone, so the wave runs on
            // without a jump between chunks.
            const double v = 0.3 * std::sin(2.0 * M_PI * tone.frequency * double(at + i) / sampleSpec.rate);
            buffer[std::size_t(i) * 2] = buffer[std::size_t(i) * 2 + 1] = short(std::lround(v * 32767));
        }
        // A frame is 4 bytes: two channels of 16 bits. The last chunk may be shorter than the
        // buffer.
        if (pa_simple_write(stream, buffer.data(), std::size_t(frames) * 4, &error) < 0)
            break;
    }
    // Waits until the server has played what it holds; freeing the stream at once would cut off
    // the end.
    pa_simple_drain(stream, &error);
    pa_simple_free(stream);
}

} // namespace

int main(int argc, char** argv)
{
    const char* device = nullptr;
    const char* clientName = "korvanta-toneplayer";
    std::vector<Tone> tones;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--device=", 9) == 0) {
            device = argv[i] + 9;
        } else if (std::strncmp(argv[i], "--client-name=", 14) == 0) {
            clientName = argv[i] + 14;
        } else {
            Tone tone;
            if (std::sscanf(argv[i], "%lf:%lf:%lf", &tone.frequency, &tone.start, &tone.seconds) != 3) {
                std::fprintf(stderr, "toneplayer: bad tone %s\n", argv[i]);
                return 2;
            }
            tones.push_back(tone);
        }
    }
    // Playback starts after all arguments are read, so a bad tone ends the program before any
    // sound. The threads share the device and client name pointers, which stay valid because main
    // joins them all.
    std::vector<std::thread> players;
    for (const Tone& tone : tones)
        players.emplace_back(play, tone, device, clientName);
    for (std::thread& player : players)
        player.join();
    return 0;
}
