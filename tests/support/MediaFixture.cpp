/*
 * Builds test media by running ffmpeg on its synthetic lavfi sources, or espeak-ng for speech.
 * Each function blocks until its tool is done and returns true only for exit code 0; an existing
 * file at the path is overwritten.
 */
#include "MediaFixture.h"

#include "TestEnvironment.h"

#include <QFile>

namespace MediaFixture {

bool makeVideo(const QString& path, double seconds, QSize size, int fps, const QString& preset)
{
    // The duration belongs to the source, which would otherwise never end; 2 seconds at 30 frames
    // a second give 60 frames.
    const QString source = QStringLiteral("testsrc2=size=%1x%2:rate=%3:duration=%4")
                               .arg(size.width()).arg(size.height()).arg(fps).arg(seconds);
    // yuv420p halves the colour resolution both ways, so libx264 needs an even width and height.
    return TestEnvironment::run(QStringLiteral("ffmpeg"),
                                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                                 QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), source,
                                 QStringLiteral("-c:v"), QStringLiteral("libx264"),
                                 QStringLiteral("-preset"), preset,
                                 QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), path})
        == 0;
}

bool makeAudio(const QString& path, double seconds, double frequencyHz, int sampleRate, int channels)
{
    const QString source = QStringLiteral("sine=frequency=%1:sample_rate=%2:duration=%3")
                               .arg(frequencyHz).arg(sampleRate).arg(seconds);
    // The sine source is mono; -ac spreads it over the channels asked for. No codec is named, so
    // ffmpeg picks one from the suffix.
    return TestEnvironment::run(QStringLiteral("ffmpeg"),
                                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                                 QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), source,
                                 QStringLiteral("-ac"), QString::number(channels), path})
        == 0;
}

bool makePicture(const QString& path, const QColor& color, QSize size)
{
    const QString source = QStringLiteral("color=c=0x%1:size=%2x%3")
                               .arg(color.name().mid(1)).arg(size.width()).arg(size.height());
    // The colour source has no end here, so -frames:v 1 stops it. -update 1 makes the path a
    // single file name rather than the pattern of a numbered sequence.
    return TestEnvironment::run(QStringLiteral("ffmpeg"),
                                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                                 QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), source,
                                 QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-update"),
                                 QStringLiteral("1"), path})
        == 0;
}

bool makeSpeech(const QString& path, const QString& text, double minSeconds)
{
    if (minSeconds <= 0.0)
        return TestEnvironment::run(QStringLiteral("espeak-ng"), {QStringLiteral("-w"), path, text}) == 0;
    // The speech is first made at its natural length in a file beside the target; the inner call
    // leaves minSeconds at 0 and so takes the branch above.
    const QString once = path + QStringLiteral(".once.wav");
    // The input is looped without end and -t cuts the output: a phrase of 1.5 seconds with
    // minSeconds 4 plays twice in full and then for 1 second.
    const bool made = makeSpeech(once, text)
        && TestEnvironment::run(QStringLiteral("ffmpeg"),
                                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                                 QStringLiteral("-stream_loop"), QStringLiteral("-1"), QStringLiteral("-i"), once,
                                 QStringLiteral("-t"), QString::number(minSeconds), path})
            == 0;
    QFile::remove(once);
    return made;
}

} // namespace MediaFixture
