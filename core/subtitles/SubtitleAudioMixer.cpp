/*
 * Adds two recordings sample by sample into one 16-bit stereo file. runMix opens both inputs,
 * derives the longest length the mix may have, then takes equal chunks from both and writes their
 * sum until the inputs are used up or the limit is reached. Its false return, also on cancel,
 * makes mix() delete the output.
 */
#include "subtitles/SubtitleAudioMixer.h"

#include "subtitles/PcmStereoWriter.h"
#include "subtitles/PlacedSoundInput.h"
#include "subtitles/SubtitleSoundDecoder.h"

#include <QDebug>
#include <QFile>

#include <algorithm>
#include <vector>

namespace {

constexpr int kChunkFrames = 1024;
constexpr int kChannels = SubtitleSoundDecoder::kChannels;
constexpr qint64 kSlackFrames = 60 * SubtitleSoundDecoder::kSampleRate;

// Where an input's sound ends on the mix's timeline by its header; 0 when the header does not say.
qint64 endFrames(const PlacedSoundInput& input)
{
    return input.headerFrames() > 0 ? input.leadFrames() + input.headerFrames() : 0;
}

bool runMix(const QString& firstPath, const QString& secondPath, const QString& outputPath,
            const std::atomic_bool* cancel, qint64 recordingLengthMs)
{
    PlacedSoundInput first(1);
    PlacedSoundInput second(2);
    if (!first.open(firstPath) || !second.open(secondPath))
        return false;
    // Without the project's length each input is bounded by the other one: a header or a start
    // stamp crafted in one file cannot stretch the mix past the other recording.
    const qint64 firstEnd = endFrames(first);
    const qint64 secondEnd = endFrames(second);
    // With ends at 10 s and 12 s the extent is 10 s, and the slack makes the limit 70 s. If only
    // one end is known the maximum picks it, as the other is 0; if neither is, the slack alone is
    // the limit.
    const qint64 extent = recordingLengthMs > 0 ? recordingLengthMs * SubtitleSoundDecoder::kSampleRate / 1000
        : firstEnd > 0 && secondEnd > 0        ? std::min(firstEnd, secondEnd)
                                               : std::max(firstEnd, secondEnd);
    const qint64 limit = extent + kSlackFrames;
    for (const PlacedSoundInput* input : {&first, &second}) {
        // Tested before the output is opened; a late start would otherwise fill the mix with
        // silence up to the limit.
        if (input->leadFrames() > limit) {
            qWarning().noquote() << "音频时间戳超出录制范围:"
                                 << (input == &first ? firstPath : secondPath)
                                 << input->leadFrames() / SubtitleSoundDecoder::kSampleRate << "秒";
            return false;
        }
    }
    PcmStereoWriter output;
    if (!output.open(outputPath))
        return false;

    std::vector<float> a(size_t(kChunkFrames) * kChannels);
    std::vector<float> b(size_t(kChunkFrames) * kChannels);
    std::vector<qint16> mixed(size_t(kChunkFrames) * kChannels);
    for (;;) {
        if (cancel && cancel->load())
            return false;
        // take() leaves the part it does not fill untouched, so without this a shorter input would
        // repeat its last chunk.
        std::fill(a.begin(), a.end(), 0.0f);
        std::fill(b.begin(), b.end(), 0.0f);
        // Both inputs are read in each pass, which keeps them in step. The larger count lets the
        // longer one play on alone; the second bound cuts the last chunk and gives 0 at the limit,
        // which ends the loop.
        const int frames = int(std::min<qint64>(
            std::max(first.take(a.data(), kChunkFrames), second.take(b.data(), kChunkFrames)),
            limit - output.written()));
        if (frames <= 0)
            break;
        for (size_t i = 0; i < size_t(frames) * kChannels; ++i) {
            // Two loud inputs can exceed full scale: 0.8 + 0.7 is held at 1.0 and gives 32767,
            // where 1.5 would not fit a qint16.
            const float sum = std::clamp(a[i] + b[i], -1.0f, 1.0f);
            mixed[i] = qint16(sum * 32767.0f);
        }
        if (!output.write(mixed, frames)) {
            qWarning() << "混音写入失败";
            return false;
        }
    }
    qDebug() << "解码完成 - 文件1样本数:" << first.decodedFrames() << "文件2样本数:" << second.decodedFrames();
    qDebug() << "混音完成，总样本数:" << output.written();
    if (!output.finish()) {
        qWarning() << "混音写入失败";
        return false;
    }
    return true;
}

} // namespace

bool SubtitleAudioMixer::mix(const QString& firstPath, const QString& secondPath,
                             const QString& outputPath, const std::atomic_bool* cancel,
                             qint64 recordingLengthMs)
{
    qDebug().noquote() << "开始混音:" << firstPath << "+" << secondPath << "->" << outputPath;
    if (!runMix(firstPath, secondPath, outputPath, cancel, recordingLengthMs)) {
        // runMix has returned, so its writer has already closed the file. An older file at this
        // path goes too, even when an input could not be opened.
        QFile::remove(outputPath);
        return false;
    }
    qDebug().noquote() << "混音文件写入完成:" << outputPath;
    return true;
}
