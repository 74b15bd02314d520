#pragma once

#include "capture/AudioClockMixer.h"
#include "capture/AudioData.h"
#include "capture/AudioFormat.h"
#include "recording/AudioSampleConverter.h"

#include <memory>
#include <optional>
#include <vector>

// Mixes the sound of several applications into one stream on the clock their blocks are
// stamped by. Every block is converted to the mix format as it arrives and placed where its
// stamp says, so each application keeps its place in time however its blocks come in; the mix
// goes out once every application has delivered it, or a deadline after it was due (an
// application that delivered nothing by then is silent there).
class AudioMixer
{
public:
    // How often the manager asks for the mix.
    static constexpr int kChunkMs = 20;
    // How long the mix waits for an application that has not delivered.
    static constexpr int kDeadlineMs = 500;

    // The format a mix is made in: interleaved, 32-bit float for float sound, else 16-bit.
    static AudioFormat mixableFormat(const AudioFormat& format);

    // Discards every source and makes sourceCount empty ones.
    void reset(int sourceCount);
    void clear();
    bool isEmpty() const { return m_sources.empty(); }
    int sourceCount() const { return int(m_sources.size()); }

    void setFormat(const AudioFormat& format);
    const AudioFormat& format() const { return m_format; }

    // Converts the block to the mix format and places it by its stamp (when its last sample
    // was made, ms since the epoch; a block without one was made at nowMs). False when the
    // index has no source or the block cannot be read.
    bool append(int sourceIndex, const AudioData& block, qint64 nowMs);
    bool hasData(int sourceIndex) const;

    // The mix due at nowMs in the mix format, stamped by where its last sample lies on the
    // clock; without samples when nothing is due.
    AudioData mixDue(qint64 nowMs);
    // At the end: takes what the converters still hold and mixes everything delivered.
    AudioData mixAll();

private:
    struct Source
    {
        bool hasData = false;
        bool warnedUnreadable = false;
        std::unique_ptr<AudioSampleConverter> converter;
        std::optional<qint64> endFrame; // where its last converted frame lies on the clock
    };

    void rebuild();
    void place(int sourceIndex, const QByteArray& converted, qint64 endFrame);
    AudioData blockOf(const AudioClockMixer::Block& mixed) const;

    std::vector<Source> m_sources;
    AudioFormat m_format = mixableFormat(AudioFormat{});
    std::unique_ptr<AudioClockMixer> m_clock;
};
