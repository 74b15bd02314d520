// Mixes the same two recordings (system sound: AAC stereo 48 kHz; microphone: AAC mono
// 48 kHz; of the given length) into a 16-bit stereo 48 kHz WAV through SubtitleAudioMixer and
// through
//   ffmpeg -i system.m4a -i microphone.m4a -filter_complex amix=inputs=2:normalize=0
//          -ar 48000 -ac 2 -c:a pcm_s16le out.wav
// in one run, and prints wall and CPU seconds and the peak memory of each, and their ratios.
#include "MeasuredChild.h"

#include "subtitles/SubtitleAudioMixer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <string>

namespace {

// The figures for one mixer. Those of SubtitleAudioMixer are taken inside this process, those of
// ffmpeg from the usage the kernel reports for the child.
struct Figures {
    double wallSeconds = 0;
    double cpuSeconds = 0;
    long peakMegabytes = 0;
};

// Linux gives ru_maxrss in KiB, so 51200 becomes 50.
long peakMegabytes(const rusage& usage)
{
    return usage.ru_maxrss / 1024;
}

// Has ffmpeg generate a sine tone and encode it as AAC with the given number of channels; false
// means it did not exit cleanly. The two strings are named variables because the argument list
// keeps only pointers into them.
bool makeInput(const std::string& path, const char* source, int channels, int seconds)
{
    const std::string input = std::string(source) + ":sample_rate=48000:duration=" + std::to_string(seconds);
    const std::string ac = std::to_string(channels);
    return MeasuredChild::run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", input.c_str(), "-ac",
                               ac.c_str(), "-c:a", "aac", path.c_str(), nullptr})
        .exitedCleanly;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int seconds = 600;
    // Stopping one short of the end ignores a final --seconds that has no value. Text that is not
    // a number becomes 0 and is raised to 1.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--seconds")
            seconds = std::max(1, std::atoi(argv[i + 1]));
    }
    QTemporaryDir dir;
    const std::string system = dir.filePath("system.m4a").toStdString();
    const std::string microphone = dir.filePath("microphone.m4a").toStdString();
    if (!makeInput(system, "sine=frequency=440", 2, seconds) || !makeInput(microphone, "sine=frequency=1000", 1, seconds)) {
        std::fprintf(stderr, "could not make the inputs\n");
        return 1;
    }

    Figures own;
    rusage before = {};
    getrusage(RUSAGE_SELF, &before);
    // CPU time is a difference, which leaves out starting up and making the inputs.
    const double cpuBefore = MeasuredChild::ownCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    const bool mixed = SubtitleAudioMixer::mix(QString::fromStdString(system), QString::fromStdString(microphone),
                                               dir.filePath("own.wav"));
    own.wallSeconds = wall.nsecsElapsed() / 1e9;
    own.cpuSeconds = MeasuredChild::ownCpuSeconds() - cpuBefore;
    rusage after = {};
    getrusage(RUSAGE_SELF, &after);
    // The peak cannot be taken as a difference: it is the highest mark since the process began, Qt
    // included.
    own.peakMegabytes = peakMegabytes(after);

    Figures peer;
    const std::string out = dir.filePath("ffmpeg.wav").toStdString();
    wall.restart();
    // Forked by hand so that wait4 returns the usage of this one child, without the ffmpeg runs
    // that made the inputs.
    const pid_t child = fork();
    if (child == 0) {
        execlp("ffmpeg", "ffmpeg", "-v", "error", "-y", "-i", system.c_str(), "-i", microphone.c_str(),
               "-filter_complex", "amix=inputs=2:normalize=0", "-ar", "48000", "-ac", "2", "-c:a", "pcm_s16le",
               out.c_str(), static_cast<char*>(nullptr));
        // Reached only if ffmpeg could not be started. _exit skips the exit handlers and buffered
        // output copied from the parent, and 127 makes the check below fail.
        _exit(127);
    }
    int status = 0;
    rusage usage = {};
    wait4(child, &status, 0, &usage);
    peer.wallSeconds = wall.nsecsElapsed() / 1e9;
    peer.cpuSeconds = MeasuredChild::cpuSeconds(usage);
    peer.peakMegabytes = peakMegabytes(usage);
    // The exit code means something only when the child ended by itself, so WIFEXITED is tested
    // first.
    if (!mixed || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "a mix failed (own %d, ffmpeg status %d)\n", int(mixed), status);
        return 1;
    }

    std::printf("two %d s recordings mixed to 48 kHz stereo WAV\n", seconds);
    std::printf("%-20s %8s %8s %10s\n", "", "wall s", "CPU s", "peak MB");
    std::printf("%-20s %8.2f %8.2f %10ld\n", "SubtitleAudioMixer", own.wallSeconds, own.cpuSeconds, own.peakMegabytes);
    std::printf("%-20s %8.2f %8.2f %10ld\n", "ffmpeg amix", peer.wallSeconds, peer.cpuSeconds, peer.peakMegabytes);
    std::printf("ratio (own / ffmpeg): wall %.2f, CPU %.2f, peak memory %.2f (own includes the Qt process)\n",
                own.wallSeconds / peer.wallSeconds, own.cpuSeconds / peer.cpuSeconds,
                double(own.peakMegabytes) / double(std::max(1L, peer.peakMegabytes)));
    // Worked out, not measured: two stereo inputs at 4 bytes a sample plus the 16-bit stereo
    // output. For 600 s that is 460.8 + 115.2 = 576 MB.
    std::printf("memory held whole by a decode-everything mix: %.0f MB\n",
                2.0 * seconds * 48000 * 2 * 4 / 1e6 + seconds * 48000 * 2 * 2 / 1e6);
    return 0;
}
