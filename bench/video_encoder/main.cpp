// Encodes the same 300 synthetic 1920x1080 frames through VideoEncoder and through
//   ffmpeg -f rawvideo -pix_fmt bgra -s 1920x1080 -r 30 -i - -pix_fmt yuv420p -c:v libx264
//          -preset ultrafast -tune zerolatency -threads <ours> -b:v 30M -g 30 -bf 0 -f mp4 out.mp4
// in one run, the same x264 thread count and 4:2:0 on both sides, and prints frames per second,
// CPU seconds and peak memory of each, and their ratios. The command without -pix_fmt, where
// libx264 picks 4:4:4, is run too for reference.
#include "capture/PixelBufferRef.h"
#include "capture/PixelFrameData.h"
#include "SyntheticVideo.h"
#include "recording/VideoEncoder.h"
#include "MeasuredChild.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kFrames = 300;
// The frames cycle through these pictures, so the sources can stay in memory: 30 of 1920 x 1080 x
// 4 bytes take about 237 MiB.
constexpr int kDistinctPictures = 30;

struct Figures
{
    int frames = 0;
    double wallSeconds = 0;
    double cpuSeconds = 0;
    double peakMiB = 0;
    double fps() const { return wallSeconds > 0 ? frames / wallSeconds : 0; }
};

double seconds(const timeval& t)
{
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

double cpuOf(const rusage& usage)
{
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Encodes inside this process, so CPU time and peak memory include the feeding loop and the
// pictures. A failed start returns all zeros, and main then exits with 1.
Figures runVideoEncoder(const std::vector<PixelBufferRef>& pictures, const QString& path)
{
    VideoEncoder encoder;
    EncoderConfig config;
    config.width = kWidth;
    config.height = kHeight;
    config.outputPath = path;
    // A direct connection counts in the thread that emits, hence the atomic. A queued one would
    // need an event loop, which does not run here, and the wait below would never end.
    std::atomic<int> encoded{0};
    QObject::connect(&encoder, &VideoEncoder::frameEncoded, &encoder, [&encoded](qlonglong) { ++encoded; },
                     Qt::DirectConnection);

    MeasuredChild::restartOwnPeak();
    rusage before{};
    // Usage counts from the start of the process; subtracting this reading leaves out the making
    // of the pictures.
    getrusage(RUSAGE_SELF, &before);
    QElapsedTimer wall;
    wall.start();
    if (!encoder.initialize(config) || !encoder.start())
        return {};
    // With i = 20 and 12 frames encoded, 8 are under way and the loop sleeps until the count
    // reaches 13.
    for (int i = 0; i < kFrames; ++i) {
        // Keep the queue below its limit so no frame is dropped: the encoder sets the pace.
        while (i - encoded.load() >= 8)
            QThread::usleep(200);
        PixelFrameData frame(pictures[i % pictures.size()].get());
        // Milliseconds, multiplied before the division so that rounding does not add up: frames 1,
        // 2 and 3 get 33, 66 and 100.
        encoder.submitFrame(&frame, qint64(i) * 1000 / 30);
    }
    // Stopped before the clock and the counter are read, so that any frames finished during the
    // stop count in both.
    encoder.stop();
    Figures figures;
    figures.wallSeconds = wall.nsecsElapsed() / 1e9;
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    figures.cpuSeconds = cpuOf(after) - cpuOf(before);
    figures.frames = encoded.load();
    figures.peakMiB = MeasuredChild::ownPeakMiB();
    return figures;
}

// Feeds the raw pictures to a child process through a pipe; the CPU time is the child's alone,
// without the writing done here.
Figures runFfmpeg(const std::vector<PixelBufferRef>& pictures, const QString& path, bool yuv420)
{
    std::vector<std::string> args = {"ffmpeg", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "bgra",
                                     "-s", "1920x1080", "-r", "30", "-i", "-"};
    if (yuv420) {
        args.push_back("-pix_fmt");
        args.push_back("yuv420p");
    }
    for (const char* a : {"-c:v", "libx264", "-preset", "ultrafast", "-tune", "zerolatency", "-b:v", "30M", "-g",
                          "30", "-bf", "0", "-f", "mp4", "-threads"})
        args.push_back(a);
    args.push_back(std::to_string(VideoEncoder::x264ThreadCount(QThread::idealThreadCount())));
    args.push_back(path.toStdString());
    // These pointers refer into args, which must not change from here on; execvp needs the null at
    // the end.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return {};
    QElapsedTimer wall;
    wall.start();
    const pid_t pid = fork();
    if (pid == 0) {
        // The child must close its own copy of the write end too, else it would never see the end
        // of its input.
        dup2(pipeFds[0], STDIN_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        execvp(argv[0], argv.data());
        // Reached only if execvp failed. _exit skips the exit handlers and stdio buffers copied
        // from the parent, and the nonzero status sets frames to 0 below.
        _exit(127);
    }
    close(pipeFds[0]);
    Figures figures;
    for (int i = 0; i < kFrames; ++i) {
        const PixelBuffer* picture = pictures[i % pictures.size()].get();
        for (int y = 0; y < kHeight; ++y) {
            // Goes row by row because the stride may be wider than the 7680 bytes of pixels the
            // child expects.
            const char* row = reinterpret_cast<const char*>(picture->planeData(0)) + std::size_t(y) * picture->planeStride(0);
            std::size_t left = std::size_t(kWidth) * 4;
            // A pipe may take less than asked: of 7680 bytes it may accept 4096, and the next
            // round sends the other 3584.
            while (left > 0) {
                const ssize_t written = write(pipeFds[1], row, left);
                if (written < 0 && errno == EINTR)
                    continue;
                if (written <= 0) {
                    i = kFrames;
                    break;
                }
                row += written;
                left -= std::size_t(written);
            }
        }
        ++figures.frames;
        figures.peakMiB = std::max(figures.peakMiB, MeasuredChild::peakMiB(pid));
    }
    // The last reading has to come while the child still exists.
    figures.peakMiB = std::max(figures.peakMiB, MeasuredChild::peakMiB(pid));
    // Closing the pipe ends the child's input; waiting first would leave both processes waiting
    // for each other.
    close(pipeFds[1]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    figures.wallSeconds = wall.nsecsElapsed() / 1e9;
    figures.cpuSeconds = cpuOf(usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        figures.frames = 0;
    return figures;
}

void print(const char* name, const Figures& f)
{
    std::printf("%-38s %4d frames  %7.1f fps  %7.2f CPU s  %6.2f wall s  peak %5.0f MiB\n", name, f.frames, f.fps(),
                f.cpuSeconds, f.wallSeconds, f.peakMiB);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qputenv("QT_LOGGING_RULES", "*.debug=false;*.info=false");
    // A child that dies early then makes write fail with EPIPE instead of killing the benchmark.
    std::signal(SIGPIPE, SIG_IGN);
    QTemporaryDir dir;
    std::vector<PixelBufferRef> pictures;
    for (int i = 0; i < kDistinctPictures; ++i)
        pictures.push_back(PixelBufferRef::adopt(SyntheticVideo::makeFrame(kWidth, kHeight, i)));

    const std::string loadBefore = MeasuredChild::loadAverage();
    const Figures ours = runVideoEncoder(pictures, dir.filePath(QStringLiteral("ours.mp4")));
    const Figures ffmpeg = runFfmpeg(pictures, dir.filePath(QStringLiteral("ffmpeg.mp4")), false);
    const Figures ffmpeg420 = runFfmpeg(pictures, dir.filePath(QStringLiteral("ffmpeg420.mp4")), true);

    const int threads = VideoEncoder::x264ThreadCount(QThread::idealThreadCount());
    std::printf("%d synthetic %dx%d frames, H.264 at 30 Mbit/s, GOP 30, no B-frames, %d x264 threads on both sides\n",
                kFrames, kWidth, kHeight, threads);
    std::printf("load average before: %s, after: %s\n", loadBefore.c_str(), MeasuredChild::loadAverage().c_str());
    print("VideoEncoder (x264, yuv420p)", ours);
    print("ffmpeg -pix_fmt yuv420p", ffmpeg420);
    print("ffmpeg, libx264 picks 4:4:4 (reference)", ffmpeg);
    std::printf("VideoEncoder's peak holds the %d source pictures (%.0f MiB) the benchmark feeds from\n",
                kDistinctPictures, kDistinctPictures * kWidth * kHeight * 4 / 1048576.0);
    if (ffmpeg420.cpuSeconds > 0 && ffmpeg420.wallSeconds > 0) {
        std::printf("CPU ratio VideoEncoder / ffmpeg yuv420p: %.2f (aim: at most 1.10)\n", ours.cpuSeconds / ffmpeg420.cpuSeconds);
        std::printf("wall ratio VideoEncoder / ffmpeg yuv420p: %.2f\n", ours.wallSeconds / ffmpeg420.wallSeconds);
    }
    // The 4:4:4 run is for reference and does not affect the exit status.
    return ours.frames == kFrames && ffmpeg420.frames == kFrames ? 0 : 1;
}
