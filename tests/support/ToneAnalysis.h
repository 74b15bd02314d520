#pragma once

#include "capture/AudioData.h"

#include <QList>

#include <vector>

// Frequency checks on captured sound.
namespace ToneAnalysis {
// The blocks' samples as one mono signal (channels averaged, scaled to [-1, 1]); blocks of
// 16-bit integer or 32-bit float interleaved samples.
std::vector<double> monoSamples(const QList<AudioData>& blocks);
// Interleaved float samples (as MediaProbe::decodeAudio gives them) as one mono signal.
std::vector<double> monoSamples(const QList<float>& interleaved, int channels);
// Amplitude of that frequency in the signal (a full-scale sine gives 1), by the Goertzel
// algorithm over a Hann window.
double amplitudeAt(const std::vector<double>& samples, double frequencyHz, int sampleRate);
// The amplitude of that frequency that the given share of the signal's 100 ms windows reach
// (0.5: the median window). Unlike one long window it does not drop when the signal has
// a gap or a phase jump, as live capture on a loaded machine can have.
double windowedAmplitudeAt(const std::vector<double>& samples, double frequencyHz, int sampleRate,
                           double share = 0.5);
// The amplitude of that frequency in each whole window of windowSeconds between fromSeconds
// and toSeconds of the signal, in order.
std::vector<double> windowAmplitudes(const std::vector<double>& samples, double frequencyHz, int sampleRate,
                                     double fromSeconds, double toSeconds, double windowSeconds = 0.1);
// Root mean square of the signal.
double rms(const std::vector<double>& samples);
}
