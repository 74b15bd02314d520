#pragma once

#include <QString>

#include <atomic>

// Sums the first audio stream of two recordings into one 16-bit stereo 48 kHz file (WAV by
// the output's suffix), streaming in small chunks so memory stays flat for long recordings.
// Each input is placed by its start timestamp; the shorter one is padded with silence; sums
// are clamped, never wrapped. Safe to run on a worker thread.
// The mix never runs longer than the recording: recordingLengthMs when given, else where the
// earlier-ending input ends by its header, plus a minute. An input that starts after that is
// refused; a crafted start stamp would otherwise fill the disk with silence.
class SubtitleAudioMixer
{
public:
    SubtitleAudioMixer() = delete;

    // False with one warning on failure (or when cancel was raised); the output file is then
    // removed.
    static bool mix(const QString& firstPath, const QString& secondPath, const QString& outputPath,
                    const std::atomic_bool* cancel = nullptr, qint64 recordingLengthMs = 0);
};
