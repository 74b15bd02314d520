/*
 * Reads a video back into memory by running ffmpeg and ffprobe as child processes, then answers
 * questions about its pictures and sound. Loading comes first: it fills one list of small RGB
 * pictures and one sorted list of times, paired by index, and every lookup by moment or area
 * relies on that pairing. Sound is optional and goes through MediaProbe and ToneAnalysis to a mono
 * signal. The click finder is a free function that keeps no state and works on any such signal.
 */
#include "DecodedVideo.h"

#include "MediaProbe.h"
#include "ToneAnalysis.h"

#include <QProcess>

#include <algorithm>
#include <cmath>

namespace {
constexpr int kWidth = 320;
constexpr int kHeight = 180;
}

bool DecodedVideo::load(const QString& path, bool withSound)
{
    QProcess ffmpeg;
    // Passthrough keeps ffmpeg from repeating or dropping pictures to even out the rate, so their
    // number can match the list of times ffprobe gives below.
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path, QStringLiteral("-vf"),
                  QStringLiteral("scale=%1:%2:flags=area").arg(kWidth).arg(kHeight), QStringLiteral("-vsync"),
                  QStringLiteral("passthrough"), QStringLiteral("-f"), QStringLiteral("rawvideo"),
                  QStringLiteral("-pix_fmt"), QStringLiteral("rgb24"), QStringLiteral("-")});
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0)
        return false;
    const QByteArray bytes = ffmpeg.readAllStandardOutput();
    // Raw rgb24 has no headers or row padding, so a picture is exactly 320 * 180 * 3 = 172800
    // bytes and the stream can be cut at multiples of that. An incomplete picture at the end is
    // left out.
    const qsizetype frameBytes = qsizetype(kWidth) * kHeight * 3;
    m_frames.clear();
    for (qsizetype offset = 0; offset + frameBytes <= bytes.size(); offset += frameBytes) {
        QImage image(reinterpret_cast<const uchar*>(bytes.constData() + offset), kWidth, kHeight, kWidth * 3,
                     QImage::Format_RGB888);
        // The image above only borrows the memory of bytes, which ends with this function; the
        // deep copy lets the picture outlive it.
        m_frames.append(image.copy());
    }
    // The pictures' times, in presentation order as ffmpeg hands them out.
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), QStringLiteral("v:0"),
                   QStringLiteral("-show_entries"), QStringLiteral("frame=best_effort_timestamp_time"),
                   QStringLiteral("-of"), QStringLiteral("csv=p=0"), path});
    if (!ffprobe.waitForFinished(60000) || ffprobe.exitCode() != 0)
        return false;
    m_times.clear();
    for (const QByteArray& line : ffprobe.readAllStandardOutput().split('\n')) {
        // A frame with side data has more fields after the time, and lines of their own.
        bool ok = false;
        // Only the first field counts: "1.500000,x" gives 1500 ms, while an empty or non-numeric
        // field is skipped.
        const double seconds = line.split(',').value(0).trimmed().toDouble(&ok);
        if (ok)
            m_times.append(seconds * 1000);
    }
    // frameAt searches by halves and needs ascending times.
    std::sort(m_times.begin(), m_times.end());
    // Index i must mean the same picture in both lists, so a differing count fails the load. Both
    // lists stay filled then.
    if (m_times.size() != m_frames.size() || m_frames.isEmpty())
        return false;
    if (!withSound)
        return true;
    int channels = 0;
    const QList<float> interleaved = MediaProbe::decodeAudio(path, &channels);
    if (channels <= 0)
        return false;
    m_sound = ToneAnalysis::monoSamples(interleaved, channels);
    const MediaProbe probe = MediaProbe::probe(path);
    if (const MediaProbe::Stream* audio = probe.firstOfType(QStringLiteral("audio")))
        m_sampleRate = audio->sampleRate;
    return true;
}

int DecodedVideo::frameAt(double ms) const
{
    // With times 0, 33 and 67, 40 ms finds 67 as the first time not before it; 33 is nearer, so
    // the result is 1. A tie goes to the later picture, and moments outside the range get the
    // first or last one.
    const auto later = std::lower_bound(m_times.begin(), m_times.end(), ms);
    if (later == m_times.begin())
        return 0;
    if (later == m_times.end())
        return int(m_times.size()) - 1;
    const int index = int(later - m_times.begin());
    return *later - ms <= ms - m_times.at(index - 1) ? index : index - 1;
}

QColor DecodedVideo::meanColour(int index, const QRectF& fraction) const
{
    const QImage& image = m_frames.at(index);
    // A width of 0.03 becomes 10 of 320 pixels. Tiny areas still cover one pixel, and what reaches
    // past the picture is clipped.
    const QRect area = QRect(qRound(fraction.x() * image.width()), qRound(fraction.y() * image.height()),
                             std::max(1, qRound(fraction.width() * image.width())),
                             std::max(1, qRound(fraction.height() * image.height())))
                           .intersected(image.rect());
    qint64 sum[3] = {0, 0, 0};
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            sum[0] += qRed(pixel);
            sum[1] += qGreen(pixel);
            sum[2] += qBlue(pixel);
        }
    }
    // An area wholly outside the picture is empty after clipping; dividing by 1 then yields black.
    const qint64 count = std::max<qint64>(1, qint64(area.width()) * area.height());
    return QColor(int(sum[0] / count), int(sum[1] / count), int(sum[2] / count));
}

QList<double> clickOnsets(const std::vector<double>& samples, int sampleRate, double frequencyHz)
{
    // The click's amplitude in 5-ms windows every 2 ms.
    const int window = sampleRate / 200;
    // At 48000 Hz the window is 240 samples and the hop 96, so neighbouring windows overlap.
    const int hop = sampleRate / 500;
    std::vector<double> level;
    for (std::size_t start = 0; start + std::size_t(window) <= samples.size(); start += std::size_t(hop)) {
        const std::vector<double> part(samples.begin() + long(start), samples.begin() + long(start) + window);
        level.push_back(ToneAnalysis::amplitudeAt(part, frequencyHz, sampleRate));
    }
    // A typical click's level: the 95th percentile of the 100-ms blocks' loudest steps (clicks
    // fill a tenth of the blocks or more; two that overlap do not raise the bar).
    std::vector<double> blocks;
    // Fifty 2-ms steps make a block of 100 ms; the last may be shorter.
    for (std::size_t i = 0; i < level.size(); i += 50)
        blocks.push_back(*std::max_element(level.begin() + long(i), level.begin() + long(std::min(level.size(), i + 50))));
    QList<double> onsets;
    if (blocks.empty())
        return onsets;
    std::sort(blocks.begin(), blocks.end());
    const double typical = blocks[std::min(blocks.size() - 1, blocks.size() * 95 / 100)];
    // In a nearly silent signal the threshold would sink into the noise and report false clicks.
    if (typical <= 0.01)
        return onsets;
    const double threshold = typical / 3;
    // A click counts once, and only after 100 ms below half the threshold (coding noise and
    // other sound stay under that); its rising edge may pass through that band.
    bool armed = true;
    // Counts steps under half the threshold since the last loud one. Steps between half and full
    // neither add to it nor clear it, so the 50 need not be consecutive.
    int quiet = 0;
    for (std::size_t i = 0; i < level.size(); ++i) {
        if (level[i] >= threshold) {
            // The time is the window's start: step 500 at 48000 Hz gives 500 * 96 / 48 = 1000 ms.
            // As the window reaches 5 ms ahead, an onset can come out slightly early.
            if (armed)
                onsets.append(double(i) * hop * 1000.0 / sampleRate);
            armed = false;
            quiet = 0;
        } else if (level[i] < threshold / 2 && ++quiet >= 50) {
            armed = true;
        }
    }
    return onsets;
}
