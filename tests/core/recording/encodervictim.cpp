// Records a layer video and a sound file from synthetic frames and a tone, paced in real
// time, as a recording would, until it is killed (or stops by itself after a minute).
// usage: korvanta_encodervictim <folder>
// Prints "recording" once both encoders run.
#include "recording/AudioEncoder.h"
#include "capture/PixelBufferRef.h"
#include "capture/PixelFrameData.h"
#include "SyntheticSound.h"
#include "SyntheticVideo.h"
#include "recording/VideoEncoder.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // A missing folder exits with 2, a failed encoder setup with 1, so a caller can tell them
    // apart.
    if (argc < 2) {
        std::fprintf(stderr, "usage: korvanta_encodervictim <folder>\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    constexpr int kWidth = 640;
    constexpr int kHeight = 360;
    constexpr int kBlockMs = 20;
    constexpr qint64 kLimitMs = 60000;

    VideoEncoder video;
    EncoderConfig videoConfig;
    videoConfig.width = kWidth;
    videoConfig.height = kHeight;
    videoConfig.outputPath = folder.filePath(QStringLiteral("layer_1.mp4"));
    AudioEncoder audio;
    AudioEncoderConfig audioConfig;
    audioConfig.outputPath = folder.filePath(QStringLiteral("system_audio.m4a"));
    const AudioFormat format;
    if (!video.initialize(videoConfig) || !audio.initialize(audioConfig, format))
        return 1;

    // Three pictures are made once and used in turn, so drawing does not slow the pacing.
    PixelBufferRef pictures[3];
    for (int i = 0; i < 3; ++i)
        pictures[i] = PixelBufferRef::adopt(SyntheticVideo::makeFrame(kWidth, kHeight, i));

    QElapsedTimer clock;
    clock.start();
    // Taken right after the clock starts, so the block times below count from nearly the same
    // zero.
    audio.setRecordStartTime(std::chrono::steady_clock::now());
    video.start();
    audio.start();
    qint64 frames = 0;
    qint64 blocks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &app, [&] {
        const qint64 now = clock.elapsed();
        // Submits every frame that is due, so a late tick catches up. At 30 frames a second, frame
        // 4 is due at 133 ms.
        while (frames * 1000 / videoConfig.frameRate <= now) {
            PixelFrameData frame(pictures[frames % 3].get());
            video.submitFrame(&frame, frames * 1000 / videoConfig.frameRate);
            ++frames;
        }
        // A block goes in once its end has passed, as from a real capture: block 0 covers 0 to 20
        // ms and is submitted with time 20.
        while ((blocks + 1) * kBlockMs <= now) {
            const int frameCount = format.sampleRate * kBlockMs / 1000;
            audio.submitAudioData(SyntheticSound::toneBlock(format, blocks * frameCount, frameCount, 1000, 0.5),
                                  (blocks + 1) * kBlockMs);
            ++blocks;
        }
        // Both encoders are stopped before the event loop ends, so a run that is not killed closes
        // its files normally.
        if (now >= kLimitMs) {
            video.stop();
            audio.stop();
            app.quit();
        }
    });
    tick.start(5);
    std::printf("recording\n");
    // Output to a pipe is buffered; without the flush a waiting parent process would not see the
    // line yet.
    std::fflush(stdout);
    return app.exec();
}
