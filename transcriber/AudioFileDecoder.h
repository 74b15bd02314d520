#pragma once

#include <QString>

#include <atomic>
#include <vector>

// Reads the first audio stream of a recording (MP4 family) or of a WAV mix into 16 kHz mono
// float samples, the only form in which sound reaches the recogniser.
class AudioFileDecoder {
public:
    static constexpr int kSampleRate = 16000;
    // The recogniser counts samples in an int: longer sound (about 37 hours) is refused, and
    // so is a file whose header claims more.
    static constexpr size_t kMaxSamples = 0x7fffffff;

    // cancel, when given, is polled once per packet; sound longer than maxSamples is refused.
    explicit AudioFileDecoder(const std::atomic<bool>* cancel = nullptr, size_t maxSamples = kMaxSamples)
        : m_cancel(cancel), m_maxSamples(maxSamples)
    {
    }

    // Appends the samples to out; on false errorText() says why (samples appended so far stay).
    bool decode(const QString& path, std::vector<float>& out);
    QString errorText() const { return m_error; }

private:
    bool fail(const QString& text);

    const std::atomic<bool>* m_cancel;
    size_t m_maxSamples;
    QString m_error;
};
