#include "MediaFixture.h"

#include "TestEnvironment.h"

namespace MediaFixture {

bool makeVideo(const QString& path, double seconds, QSize size, int fps, const QString& preset)
{
    const QString source = QStringLiteral("testsrc2=size=%1x%2:rate=%3:duration=%4")
                               .arg(size.width()).arg(size.height()).arg(fps).arg(seconds);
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
    return TestEnvironment::run(QStringLiteral("ffmpeg"),
                                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                                 QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), source,
                                 QStringLiteral("-ac"), QString::number(channels), path})
        == 0;
}

} // namespace MediaFixture
