/*
 * Turns captured or decoded sound into one mono signal and measures how strong a given frequency
 * is in it. Both monoSamples overloads average the channels of each frame, and their result is
 * what the measuring functions take. amplitudeAt does the frequency work; the two windowed
 * functions cut the signal into back-to-back pieces and call it on each. The signal carries no
 * sample rate, so the caller must pass the rate the samples were taken at.
 */
#include "ToneAnalysis.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ToneAnalysis {

std::vector<double> monoSamples(const QList<AudioData>& blocks)
{
    std::vector<double> mono;
    for (const AudioData& block : blocks) {
        const int channels = block.channels;
        const int bytesPerSample = block.bitsPerSample / 8;
        // A skipped block adds no silence: the blocks around it join up in the result. The check
        // also keeps the divisor below from being zero.
        if (channels < 1 || block.isNonInterleaved || (bytesPerSample != 2 && bytesPerSample != 4))
            continue;
        const char* data = block.data.constData();
        // Counts whole frames only: 1003 bytes of 16-bit stereo give 250 frames, and the last 3
        // bytes are ignored.
        const qsizetype frames = block.data.size() / (channels * bytesPerSample);
        for (qsizetype f = 0; f < frames; ++f) {
            double sum = 0;
            for (int c = 0; c < channels; ++c) {
                const char* at = data + (f * channels + c) * bytesPerSample;
                if (block.isFloat && bytesPerSample == 4) {
                    // Copied out because the byte buffer need not be aligned for the sample's
                    // type.
                    float v;
                    std::memcpy(&v, at, 4);
                    sum += v;
                } else if (bytesPerSample == 2) {
                    qint16 v;
                    std::memcpy(&v, at, 2);
                    sum += v / 32768.0;
                } else {
                    qint32 v;
                    std::memcpy(&v, at, 4);
                    sum += v / 2147483648.0;
                }
            }
            mono.push_back(sum / channels);
        }
    }
    return mono;
}

std::vector<double> monoSamples(const QList<float>& interleaved, int channels)
{
    std::vector<double> mono;
    if (channels < 1)
        return mono;
    mono.reserve(std::size_t(interleaved.size() / channels));
    // An incomplete last frame is dropped: 7 values in 2 channels give 3 samples.
    for (qsizetype f = 0; f + channels <= interleaved.size(); f += channels) {
        double sum = 0;
        for (int c = 0; c < channels; ++c)
            sum += interleaved.at(f + c);
        mono.push_back(sum / channels);
    }
    return mono;
}

double amplitudeAt(const std::vector<double>& samples, double frequencyHz, int sampleRate)
{
    const std::size_t n = samples.size();
    if (n < 2)
        return 0;
    const double w = 2.0 * M_PI * frequencyHz / sampleRate;
    const double coefficient = 2.0 * std::cos(w);
    double s1 = 0;
    double s2 = 0;
    double windowSum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double window = 0.5 - 0.5 * std::cos(2.0 * M_PI * double(i) / double(n - 1));
        windowSum += window;
        const double s0 = samples[i] * window + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    // A sine of amplitude A away from 0 Hz gives a magnitude of about A * windowSum / 2, so this
    // scaling returns A whatever the length. Rounding can leave a tiny negative power, which sqrt
    // would turn into NaN.
    return 2.0 * std::sqrt(std::max(0.0, power)) / windowSum;
}

std::vector<double> windowAmplitudes(const std::vector<double>& samples, double frequencyHz, int sampleRate,
                                     double fromSeconds, double toSeconds, double windowSeconds)
{
    std::vector<double> amplitudes;
    const auto window = std::size_t(std::max(2.0, windowSeconds * sampleRate));
    const auto end = std::min(samples.size(), std::size_t(std::max(0.0, toSeconds * sampleRate)));
    // A last piece shorter than a window is left out: 0 to 0.25 s at 48000 Hz in 0.1 s windows
    // gives two values.
    for (auto at = std::size_t(std::max(0.0, fromSeconds * sampleRate)); at + window <= end; at += window) {
        const std::vector<double> part(samples.begin() + std::ptrdiff_t(at), samples.begin() + std::ptrdiff_t(at + window));
        amplitudes.push_back(amplitudeAt(part, frequencyHz, sampleRate));
    }
    return amplitudes;
}

double windowedAmplitudeAt(const std::vector<double>& samples, double frequencyHz, int sampleRate,
                           double share)
{
    const std::size_t window = std::size_t(sampleRate / 10);
    std::vector<double> amplitudes;
    // A rate below 20 makes the window 0 or 1 samples; without the first condition a window of 0
    // would loop for ever.
    for (std::size_t at = 0; window > 1 && at + window <= samples.size(); at += window) {
        const std::vector<double> part(samples.begin() + std::ptrdiff_t(at),
                                       samples.begin() + std::ptrdiff_t(at + window));
        amplitudes.push_back(amplitudeAt(part, frequencyHz, sampleRate));
    }
    if (amplitudes.empty())
        return 0;
    // Loudest first, so the value at index i is reached by at least i + 1 windows. With 10
    // windows, share 0.5 gives index 4, share 0 the loudest and share 1 the quietest.
    std::sort(amplitudes.begin(), amplitudes.end(), std::greater<>());
    const double rank = std::clamp(share, 0.0, 1.0) * double(amplitudes.size());
    const std::size_t index = std::min(amplitudes.size() - 1, std::size_t(std::max(0.0, std::ceil(rank) - 1)));
    return amplitudes[index];
}

double rms(const std::vector<double>& samples)
{
    if (samples.empty())
        return 0;
    double sum = 0;
    for (double v : samples)
        sum += v * v;
    return std::sqrt(sum / double(samples.size()));
}

} // namespace ToneAnalysis
