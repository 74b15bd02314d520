/*
 * Computes a sine tone and stores it in the layout the format asks for. toneBlock() copies the
 * format into the block, sizes the data and gives writeSample() the place of each sample. The
 * phase follows from the absolute frame number, so blocks that continue each other's frames join
 * without a jump.
 */
#include "SyntheticSound.h"

#include <cmath>
#include <cstring>

namespace SyntheticSound {

namespace {
// Expects a value from -1 to 1, since the integer cases scale to the full range. A width not
// listed writes nothing.
void writeSample(char* target, const AudioFormat& format, double value)
{
    // A negative width stands for float, which keeps 32-bit float apart from 32-bit integer.
    switch (format.isFloat ? -format.bitsPerSample : format.bitsPerSample) {
    // Silence is 128; 1 gives 255 and -1 gives 1.
    case 8:
        *reinterpret_cast<quint8*>(target) = quint8(std::lround(value * 127) + 128);
        break;
    case 16: {
        const qint16 v = qint16(std::lround(value * 32767));
        std::memcpy(target, &v, 2);
        break;
    }
    case 24: {
        const qint32 v = qint32(std::lround(value * 8388607));
        // Lowest byte first: full scale, 0x7fffff, is stored as ff ff 7f.
        target[0] = char(v & 0xff);
        target[1] = char((v >> 8) & 0xff);
        target[2] = char((v >> 16) & 0xff);
        break;
    }
    case 32: {
        const qint32 v = qint32(std::llround(value * 2147483647.0));
        std::memcpy(target, &v, 4);
        break;
    }
    case -32: {
        const float v = float(value);
        std::memcpy(target, &v, 4);
        break;
    }
    case -64:
        std::memcpy(target, &value, 8);
        break;
    }
}
} // namespace

AudioData toneBlock(const AudioFormat& format, qint64 firstFrame, int frames, double frequencyHz, double amplitude)
{
    AudioData block;
    block.sampleRate = format.sampleRate;
    block.channels = format.channels;
    block.bitsPerSample = format.bitsPerSample;
    block.isFloat = format.isFloat;
    block.isNonInterleaved = format.isNonInterleaved;
    const int bytes = format.bitsPerSample / 8;
    block.data.resize(qsizetype(frames) * format.channels * bytes);
    for (int i = 0; i < frames; ++i) {
        const double value = amplitude * std::sin(2 * M_PI * frequencyHz * double(firstFrame + i) / format.sampleRate);
        for (int c = 0; c < format.channels; ++c) {
            // For frame 10 of channel 1 in a stereo block of 480 frames, the index is 490 planar
            // and 21 interleaved.
            const qsizetype index = format.isNonInterleaved ? qsizetype(c) * frames + i
                                                            : qsizetype(i) * format.channels + c;
            writeSample(block.data.data() + index * bytes, format, value);
        }
    }
    block.sampleCount = frames;
    return block;
}

} // namespace SyntheticSound
