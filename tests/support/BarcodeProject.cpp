/*
 * Builds a complete recording project whose content can be checked by machine, and computes what
 * an export of it should show. create() writes videos that carry their own time as a code, sounds
 * with clicks at known moments, a pointer track and subtitles, then the metadata that ties them
 * together. The expectation methods map source times to output times through the same slices, and
 * the static readers decode frames and find clicks in a finished file. They all read the options
 * stored by create(), so it has to run first.
 */
#include "BarcodeProject.h"

#include "TimeBarcode.h"

#include "project/LayerSnapshot.h"
#include "project/MouseTrackData.h"
#include "project/MouseTrackWriter.h"
#include "project/RecordMetadata.h"
#include "project/VideoClip.h"
#include "project/VideoClipListModel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRectF>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

const QString kScreenVideo = QStringLiteral("screen_0.mp4");
constexpr int kSampleRate = 48000;
constexpr double kClickMs = 60; // long enough to survive a tempo change intact in part

// Closing the input tells ffmpeg that the stream has ended; without it a program reading from "-"
// would wait for more until the timeout. Success needs a normal end and exit code 0.
bool finish(QProcess& process)
{
    process.closeWriteChannel();
    return process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
}

LayerSnapshot videoLayer(const QString& id, int type, const QRectF& geometry, int zIndex, QSize videoSize)
{
    LayerSnapshot layer;
    layer.layerId = id;
    layer.layerName = id;
    layer.layerType = type;
    layer.geometry = geometry;
    layer.opacity = 1;
    layer.zIndex = zIndex;
    layer.isVisible = true;
    layer.videoSize = videoSize;
    return layer;
}

} // namespace

QString BarcodeProject::screenVideoPath() const
{
    return QDir(m_assetsDir).filePath(kScreenVideo);
}

// The options are stored first because the writers below read them. The media files come before
// the metadata, and the first step that fails ends the work with false, leaving on disk what was
// already written.
bool BarcodeProject::create(const QString& rootDir, const Options& options)
{
    m_options = options;
    RecordMetadata project;
    if (!project.initialize(sessionId(), rootDir))
        return false;
    m_assetsDir = project.assetsDir();
    m_projectPath = project.metadataFilePath();

    const QString screenVideo = kScreenVideo;
    const QString cameraVideo = QStringLiteral("camera_0.mp4");
    if (!writeVideo(QDir(m_assetsDir).filePath(screenVideo), options.screenSize, options.durationMs))
        return false;
    if (options.withCamera
        && !writeVideo(QDir(m_assetsDir).filePath(cameraVideo), options.cameraSize, options.durationMs))
        return false;
    // The two tracks differ in pitch, 1000 and 1500 Hz. Both files are written even when there are
    // no clicks, and then hold silence.
    const QString systemSound = QDir(m_assetsDir).filePath(QStringLiteral("system.m4a"));
    const QString microphone = QDir(m_assetsDir).filePath(QStringLiteral("microphone.m4a"));
    if (!writeClicks(systemSound, options.systemClicksMs, 1000.0)
        || !writeClicks(microphone, options.microphoneClicksMs, 1500.0))
        return false;
    const QString track = QDir(m_assetsDir).filePath(QStringLiteral("mouse_screen0.mtrack"));
    const QString srt = QDir(m_assetsDir).filePath(QStringLiteral("out.srt"));
    if (!writeMouseTrack(track) || !writeSrt(srt))
        return false;

    project.setProjectName(options.projectName);
    project.setFrameRate(options.fps);
    project.setDuration(options.durationMs);
    project.setCanvasSize(options.canvasSize);
    project.setCanvasPadding(options.canvasPadding);
    project.setAudioPath(systemSound);
    project.setMicrophonePath(microphone);
    project.setMouseTrackPath(0, track);
    BackgroundMetadata background;
    background.type = 2;
    background.backgroundColor = QStringLiteral("#203040");
    project.setBackground(background);
    // Starts from the project's own subtitle settings, so whatever is not set here keeps its
    // value.
    SubtitleMetadata subtitle = project.subtitle();
    subtitle.enabled = true;
    subtitle.srtPath = srt;
    // A small caption in the grey margin right of the code and above the camera, so that the
    // code, the camera and the caption can all be read from the same frame.
    subtitle.style.fontSize = 20;
    subtitle.position.horizontalCenter = false;
    subtitle.position.x = 0.79f;
    subtitle.position.y = 0.05f;
    subtitle.position.maxWidth = 0.2f;
    project.setSubtitle(subtitle);

    // Video paths are relative: they resolve in the assets folder.
    LayerSnapshot screen = videoLayer(QStringLiteral("screen_layer"), 0, QRectF(0, 0, 1, 1), 0, options.screenSize);
    screen.screenIndex = 0;
    // The layer goes in before its video path, which is assigned by looking up the layer id.
    project.addInitialLayer(screen);
    project.setLayerVideoPath(screen.layerId, screenVideo);
    if (options.withCamera) {
        // The higher z index, 10 against 0, puts the camera above the screen, which covers the
        // whole canvas.
        LayerSnapshot camera =
            videoLayer(QStringLiteral("camera_layer"), 1, QRectF(0.7, 0.6, 0.28, 0.38), 10, options.cameraSize);
        camera.cameraIndex = 0;
        project.addInitialLayer(camera);
        project.setLayerVideoPath(camera.layerId, cameraVideo);
    }
    int index = 0;
    for (const Slice& slice : options.slices) {
        VideoClip clip(QStringLiteral("slice_%1").arg(index++));
        clip.setStartMs(slice.startMs);
        clip.setEndMs(slice.endMs);
        clip.setSpeed(slice.speed);
        project.videoClipListModel()->addClip(clip);
    }
    return project.save();
}

// Saves encoding time for long videos: one short piece is encoded and then joined to itself
// without encoding again. The time codes therefore start over in each piece: with pieces of 3000
// ms, the picture at 7000 ms shows 1000.
bool BarcodeProject::writeRepeatedVideo(const QString& path, QSize size, qint64 durationMs) const
{
    const QString piece = path + QStringLiteral(".piece.mp4");
    const QString list = path + QStringLiteral(".list.txt");
    // The piece is exactly videoPieceMs long, which is not above the limit in writeVideo(), so
    // this call encodes and does not come back here.
    if (!writeVideo(piece, size, m_options.videoPieceMs))
        return false;
    QFile listFile(list);
    if (!listFile.open(QIODevice::WriteOnly))
        return false;
    // Rounds up so that the pieces cover the whole length: 10000 ms in pieces of 3000 gives 4, and
    // -t then cuts the surplus.
    const qint64 repeats = (durationMs + m_options.videoPieceMs - 1) / m_options.videoPieceMs;
    // Bare file names are enough because ffmpeg resolves them from the folder of the list, where
    // the piece lies too.
    for (qint64 i = 0; i < repeats; ++i)
        listFile.write("file '" + QFileInfo(piece).fileName().toUtf8() + "'\n");
    listFile.close();
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                  QStringLiteral("concat"), QStringLiteral("-safe"), QStringLiteral("0"), QStringLiteral("-i"), list,
                  QStringLiteral("-t"), QString::number(durationMs / 1000.0), QStringLiteral("-c"),
                  QStringLiteral("copy"), path});
    const bool made = ffmpeg.waitForStarted() && finish(ffmpeg);
    // Both helper files go whether or not the joining worked.
    QFile::remove(piece);
    QFile::remove(list);
    return made;
}

// Pictures are made in memory and piped to ffmpeg as raw bgra, so size, pixel format and rate must
// be given on the command line. The -g option asks for a key frame at least once a second.
bool BarcodeProject::writeVideo(const QString& path, QSize size, qint64 durationMs) const
{
    if (m_options.videoPieceMs > 0 && durationMs > m_options.videoPieceMs)
        return writeRepeatedVideo(path, size, durationMs);
    const int fps = m_options.fps;
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                  QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"), QStringLiteral("bgra"),
                  QStringLiteral("-s"), QStringLiteral("%1x%2").arg(size.width()).arg(size.height()),
                  QStringLiteral("-r"), QString::number(fps), QStringLiteral("-i"), QStringLiteral("-"),
                  QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                  m_options.x264Preset, QStringLiteral("-g"), QString::number(fps),
                  QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), path});
    if (!ffmpeg.waitForStarted())
        return false;
    const int stride = size.width() * 4;
    QByteArray picture(qsizetype(stride) * size.height(), '\0');
    // Whole frames only: 1010 ms at 30 fps is 30.3 and gives 30.
    const qint64 frames = durationMs * fps / 1000;
    for (qint64 n = 0; n < frames; ++n) {
        // A grey that changes with time around the code, so the encoder sees motion.
        std::memset(picture.data(), int(60 + n % 120), std::size_t(picture.size()));
        // Painted after the fill, which has wiped the code of the frame before. Each frame carries
        // its own start time in whole milliseconds: frame 10 at 30 fps is painted as 333.
        TimeBarcode::paint(reinterpret_cast<uchar*>(picture.data()), size.width(), size.height(), stride,
                           qRound64(n * 1000.0 / fps));
        if (ffmpeg.write(picture) != picture.size())
            return false;
        // QProcess buffers without limit, so the loop pauses once more than four pictures are
        // waiting. At 1920 by 1080 one picture is about 8.3 MB, and a long video would otherwise
        // pile up in memory.
        while (ffmpeg.bytesToWrite() > 4 * picture.size())
            ffmpeg.waitForBytesWritten(10000);
    }
    return finish(ffmpeg);
}

// Lays short sine bursts over silence as long as the recording, in 16-bit stereo, and has ffmpeg
// encode them.
bool BarcodeProject::writeClicks(const QString& path, const QList<qint64>& clicks, double frequencyHz) const
{
    const qint64 frames = m_options.durationMs * kSampleRate / 1000;
    // Four bytes a frame: two channels of two bytes each. Zero bytes are silence.
    QByteArray pcm(qsizetype(frames) * 4, '\0');
    auto* samples = reinterpret_cast<qint16*>(pcm.data());
    for (qint64 click : clicks) {
        // A click at 500 ms starts at frame 24000 and lasts 2880 frames.
        const qint64 first = click * kSampleRate / 1000;
        const qint64 length = qint64(kClickMs * kSampleRate / 1000);
        // The second condition cuts off a click that would run past the end of the recording and
        // of the buffer.
        for (qint64 i = 0; i < length && first + i < frames; ++i) {
            // The peak of 0.8 stays clear of clipping. The wave starts at zero, and at both
            // pitches it passes the 0.2 that clickOnsetsMs() looks for by the third sample, so the
            // found onset is close to the click's time.
            const double v = 0.8 * std::sin(2 * M_PI * frequencyHz * double(i) / kSampleRate);
            samples[(first + i) * 2] = samples[(first + i) * 2 + 1] = qint16(v * 32767);
        }
    }
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                  QStringLiteral("s16le"), QStringLiteral("-ar"), QString::number(kSampleRate),
                  QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-i"), QStringLiteral("-"),
                  QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-b:a"),
                  QStringLiteral("192k"), path});
    if (!ffmpeg.waitForStarted())
        return false;
    ffmpeg.write(pcm);
    // Stops trying when nothing moves for ten seconds; finish() then decides whether the file
    // counts as made.
    while (ffmpeg.bytesToWrite() > 0)
        if (!ffmpeg.waitForBytesWritten(10000))
            break;
    return finish(ffmpeg);
}

bool BarcodeProject::writeMouseTrack(const QString& path) const
{
    MouseTrack::MouseTrackData track(0);
    track.header.width = m_options.screenSize.width();
    track.header.height = m_options.screenSize.height();
    // One point every 20 ms, with the end included when the duration is a multiple of 20. The
    // duration is also the divisor below, so it must be above zero. On a screen 1280 wide, x runs
    // from 25 to 153.
    for (qint64 t = 0; t <= m_options.durationMs; t += 20) {
        MouseTrack::MouseTrackPoint point;
        point.t = t;
        // In the margin left of the code, so the pointer never covers a cell.
        point.x = qint16(m_options.screenSize.width() * (0.02 + 0.1 * double(t) / m_options.durationMs));
        point.y = qint16(m_options.screenSize.height() * (0.2 + 0.5 * double(t) / m_options.durationMs));
        track.addPoint(point);
    }
    // Has to follow the last point and come before writing, so that the header describes the
    // finished track.
    track.updateHeaderStats();
    MouseTrack::MouseTrackWriter writer;
    return writer.write(track, path, MouseTrack::OutputFormat_Binary);
}

bool BarcodeProject::writeSrt(const QString& path) const
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // Builds the SRT form with padded fields: 3725042 ms becomes 01:02:05,042.
    const auto timecode = [](qint64 ms) {
        return QStringLiteral("%1:%2:%3,%4")
            .arg(ms / 3600000, 2, 10, QLatin1Char('0'))
            .arg(ms / 60000 % 60, 2, 10, QLatin1Char('0'))
            .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
            .arg(ms % 1000, 3, 10, QLatin1Char('0'));
    };
    QByteArray text;
    int number = 1;
    for (const Cue& cue : cues())
        text += QStringLiteral("%1\n%2 --> %3\n%4\n\n")
                    .arg(number++)
                    .arg(timecode(cue.startMs), timecode(cue.endMs), cue.text)
                    .toUtf8();
    // A short write counts as failure, so a cut-off subtitle file is not taken for a good one.
    return file.write(text) == text.size();
}

// Times are in the source recording, before slices are cut or sped up. The same list feeds the SRT
// file and cueAt(), so the two cannot drift apart.
QList<BarcodeProject::Cue> BarcodeProject::cues()
{
    // One in the first slice, one in the faster slice reaching into its end.
    return {{200, 1400, QStringLiteral("First line")}, {2600, 3900, QStringLiteral("Second line")}};
}

// The start belongs to a cue and the end does not: 1399 gives the first line, 1400 gives an empty
// string.
QString BarcodeProject::cueAt(qint64 sourceMs)
{
    for (const Cue& cue : cues())
        if (sourceMs >= cue.startMs && sourceMs < cue.endMs)
            return cue.text;
    return {};
}

// The exact length, not rounded to frames: 4000 ms at speed 2 adds 2000. The frame lists below
// round each slice up, so their total can be slightly longer.
double BarcodeProject::outputDurationMs() const
{
    double total = 0;
    for (const Slice& slice : m_options.slices)
        total += double(slice.endMs - slice.startMs) / slice.speed;
    return total;
}

// Gives the source time that each output frame should show, in output order. Slices are handled
// one by one because each starts on a new frame.
QList<qint64> BarcodeProject::expectedSourceTimes(int fps) const
{
    QList<qint64> times;
    for (const Slice& slice : m_options.slices) {
        const qint64 durationMs = qint64(double(slice.endMs - slice.startMs) / slice.speed);
        // A part of a frame at the end still needs a whole one: 1010 ms at 25 fps is 25.25 and
        // gives 26 frames.
        const qint64 frames = qint64(std::ceil(fps * durationMs / 1000.0));
        // One output frame moves the source on by its length times the speed: at 25 fps and speed
        // 2 the times are 0, 80 and 160 ms after the slice's start.
        for (qint64 k = 0; k < frames; ++k)
            times.append(slice.startMs + qint64(k * 1000.0 / fps * slice.speed));
    }
    return times;
}

// Counts the frames of the earlier slices just as expectedSourceTimes() does, then adds the scaled
// offset within the slice. At 25 fps, after a first slice of 0 to 1010 ms, a second from 3000 at
// speed 2 starts at frame 26, or 1040 ms, so source 3500 lands at 1290.
std::optional<double> BarcodeProject::outputTimeOf(qint64 sourceMs, int fps) const
{
    qint64 startFrame = 0;
    for (const Slice& slice : m_options.slices) {
        if (sourceMs >= slice.startMs && sourceMs < slice.endMs)
            return double(startFrame) * 1000.0 / fps + double(sourceMs - slice.startMs) / slice.speed;
        const qint64 durationMs = qint64(double(slice.endMs - slice.startMs) / slice.speed);
        startFrame += qint64(std::ceil(fps * durationMs / 1000.0));
    }
    // The time was cut out of the recording, so it has no place in the output.
    return std::nullopt;
}

// Clicks outside the slices are left out. Sorting is needed because the two tracks are gathered
// one after the other, while in a mixed sound they are heard in order of time. A moment present in
// both lists appears twice.
QList<double> BarcodeProject::expectedClickTimesMs(int fps) const
{
    QList<double> times;
    for (const QList<qint64>* clicks : {&m_options.systemClicksMs, &m_options.microphoneClicksMs})
        for (qint64 click : *clicks)
            if (const auto t = outputTimeOf(click, fps))
                times.append(*t);
    std::sort(times.begin(), times.end());
    return times;
}

QRectF BarcodeProject::screenRectIn(QSize canvas) const
{
    // Padding is a percentage, held at no more than 35, so the screen never shrinks below 0.65 of
    // the fitted size.
    const double s = 1.0 - std::min(m_options.canvasPadding, 35) / 100.0;
    const double a = double(m_options.screenSize.width()) / m_options.screenSize.height();
    const double c = double(canvas.width()) / canvas.height();
    // A screen wider in shape than the canvas is limited by its width, any other by its height. A
    // 1000 by 500 screen with padding 20 on a 1000 by 1000 canvas gives w 0.8 and h 0.4, so the
    // rectangle starts at (100, 300) and measures 800 by 400.
    const double w = a > c ? s : s * a / c;
    const double h = a > c ? s * c / a : s;
    return QRectF((1 - w) / 2 * canvas.width(), (1 - h) / 2 * canvas.height(), w * canvas.width(),
                  h * canvas.height());
}

// Raw video has no header, so ffprobe is asked for the size before ffmpeg decodes. An empty list
// means that one of the two steps failed or that there was no whole frame. The entire decoded
// video is held in memory, so this suits short files.
QList<QImage> BarcodeProject::decodeFrames(const QString& path)
{
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                 QStringLiteral("v:0"), QStringLiteral("-show_entries"), QStringLiteral("stream=width,height"),
                 QStringLiteral("-of"), QStringLiteral("csv=p=0"), path});
    if (!probe.waitForFinished(30000))
        return {};
    const QList<QByteArray> fields = probe.readAllStandardOutput().trimmed().split(',');
    if (fields.size() < 2)
        return {};
    const int width = fields[0].toInt();
    const int height = fields[1].toInt();
    if (width < 1 || height < 1)
        return {};
    QProcess ffmpeg;
    // Passthrough keeps ffmpeg from repeating or dropping frames to even out the rate, so the
    // index in the list is the index in the file.
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path,
                  QStringLiteral("-map"), QStringLiteral("0:v:0"), QStringLiteral("-vsync"),
                  QStringLiteral("passthrough"), QStringLiteral("-f"), QStringLiteral("rawvideo"),
                  QStringLiteral("-pix_fmt"), QStringLiteral("bgra"), QStringLiteral("-")});
    if (!ffmpeg.waitForFinished(300000) || ffmpeg.exitCode() != 0)
        return {};
    const QByteArray bytes = ffmpeg.readAllStandardOutput();
    const qsizetype frameBytes = qsizetype(width) * height * 4;
    QList<QImage> frames;
    // An incomplete frame at the end is left out and never read past the buffer.
    for (qsizetype offset = 0; offset + frameBytes <= bytes.size(); offset += frameBytes) {
        // On a little-endian machine the bytes of bgra lie just as this format stores them, so
        // rows can be copied without conversion.
        QImage image(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y)
            std::memcpy(image.scanLine(y), bytes.constData() + offset + qsizetype(y) * width * 4,
                        std::size_t(width) * 4);
        frames.append(image);
    }
    return frames;
}

// Reports where sound begins after a pause, in milliseconds. Samples are interleaved, and an
// incomplete last frame is ignored.
QList<double> BarcodeProject::clickOnsetsMs(const QList<float>& samples, int channels, int sampleRate)
{
    QList<double> onsets;
    if (channels < 1 || sampleRate < 1)
        return onsets;
    constexpr float kThreshold = 0.2f;
    // A tenth of a second, 4800 frames at 48000 Hz. The wave dips under the threshold at each zero
    // crossing, but for far less than this, so one click is reported once. Clicks parted by a
    // shorter silence merge into one.
    const qint64 quietNeeded = qint64(sampleRate) / 10;
    // Starts as if a pause had just passed, so a click on the very first frame is counted.
    qint64 quiet = quietNeeded;
    const qint64 frames = samples.size() / channels;
    for (qint64 i = 0; i < frames; ++i) {
        float peak = 0;
        // The loudest channel decides, so a click heard on one side only is found too.
        for (int c = 0; c < channels; ++c)
            peak = std::max(peak, std::abs(samples[i * channels + c]));
        if (peak >= kThreshold) {
            if (quiet >= quietNeeded)
                onsets.append(double(i) * 1000.0 / sampleRate);
            quiet = 0;
        } else {
            ++quiet;
        }
    }
    return onsets;
}
