#include "TinyWhisperModel.h"

#include <QByteArray>
#include <QSaveFile>

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

namespace {

constexpr qint32 kFileMagic = 0x67676d6c; // "ggml"
constexpr qint32 kVocab = 51865;          // multilingual: language detection and tokens run
constexpr qint32 kAudioContext = 1500;    // 30 s of mel frames after the stride-2 convolution
constexpr qint32 kTextContext = 448;
constexpr qint32 kWidth = 64;
constexpr qint32 kHeads = 1;
constexpr qint32 kLayers = 1;
constexpr qint32 kMels = 80;
constexpr qint32 kFftBins = 201;
constexpr qint32 kTextTokens = 50257;     // ordinary tokens; the loader adds the special ones
constexpr qint32 kTokenEndOfText = 50257;
constexpr qint32 kTokenEnglish = 50259;
constexpr qint32 kTokenFirstTimestamp = 50364; // then one token per 20 ms up to 30 s
constexpr qint32 kSegmentWord = 3;            // " the"
constexpr qint32 kSegmentEnd = 199;           // timestamp 3.98 s
constexpr qint32 kTypeF32 = 0;
constexpr qint32 kTypeF16 = 1;

quint16 toHalf(float value)
{
    const quint32 bits = std::bit_cast<quint32>(value);
    const quint32 sign = (bits >> 16) & 0x8000u;
    const int exponent = int((bits >> 23) & 0xff) - 127 + 15;
    quint32 mantissa = bits & 0x7fffffu;
    if (exponent <= 0) {
        if (exponent < -10)
            return quint16(sign);
        mantissa |= 0x800000u;
        const int shift = 14 - exponent;
        return quint16(sign | ((mantissa + (1u << (shift - 1))) >> shift));
    }
    if (exponent >= 31)
        return quint16(sign | 0x7c00u);
    const quint32 half = sign | (quint32(exponent) << 10) | (mantissa >> 13);
    return quint16(half + ((mantissa >> 12) & 1u)); // round half up; a carry moves into the exponent
}

class ModelWriter {
public:
    explicit ModelWriter(quint32 seed) : m_random(seed) {}

    void int32(qint32 value) { m_data.append(reinterpret_cast<const char*>(&value), sizeof value); }
    void float32(float value) { m_data.append(reinterpret_cast<const char*>(&value), sizeof value); }
    void bytes(const QByteArray& value) { m_data.append(value); }

    // One tensor record: dimensions (fastest first), name, type, then value(i) for every element.
    void tensor(const QByteArray& name, std::vector<qint32> shape, qint32 type,
                const std::function<float(qint64)>& value)
    {
        int32(qint32(shape.size()));
        int32(qint32(name.size()));
        int32(type);
        qint64 count = 1;
        for (qint32 extent : shape) {
            int32(extent);
            count *= extent;
        }
        bytes(name);
        for (qint64 i = 0; i < count; ++i) {
            if (type == kTypeF16) {
                const quint16 half = toHalf(value(i));
                m_data.append(reinterpret_cast<const char*>(&half), sizeof half);
            } else {
                float32(value(i));
            }
        }
    }
    std::function<float(qint64)> random(float spread)
    {
        return [this, normal = std::normal_distribution<float>(0.f, spread)](qint64) mutable {
            return normal(m_random);
        };
    }
    static std::function<float(qint64)> constant(float value)
    {
        return [value](qint64) { return value; };
    }

    void weight(const QByteArray& name, std::vector<qint32> shape) { tensor(name, std::move(shape), kTypeF16, random(0.05f)); }
    void bias(const QByteArray& name, qint32 size) { tensor(name, {size}, kTypeF32, random(0.02f)); }
    void norm(const QByteArray& prefix)
    {
        tensor(prefix + ".weight", {kWidth}, kTypeF32, constant(1.f));
        tensor(prefix + ".bias", {kWidth}, kTypeF32, constant(0.f));
    }

    // Self- or cross-attention block: query, key (no bias), value and output projections.
    void attention(const QByteArray& prefix)
    {
        for (const char* part : {"query", "value", "out"}) {
            weight(prefix + '.' + part + ".weight", {kWidth, kWidth});
            bias(prefix + '.' + part + ".bias", kWidth);
        }
        weight(prefix + ".key.weight", {kWidth, kWidth});
    }
    void mlp(const QByteArray& prefix)
    {
        weight(prefix + ".mlp.0.weight", {kWidth, 4 * kWidth});
        bias(prefix + ".mlp.0.bias", 4 * kWidth);
        weight(prefix + ".mlp.2.weight", {4 * kWidth, kWidth});
        bias(prefix + ".mlp.2.bias", kWidth);
        norm(prefix + ".mlp_ln");
    }

    // The decoder's output: its final norm passes on only a constant first component, so the
    // logits are the first components of the token embeddings (the rest random) and every step
    // sees the same scores: English when asked for the language; then one word, a timestamp
    // near 4 s and the end of text, so each 30 s window gives one short timed segment.
    void decoderOutput()
    {
        auto noise = random(0.05f);
        tensor("decoder.token_embedding.weight", {kWidth, kVocab}, kTypeF16, [&](qint64 i) {
            return i % kWidth == 0 ? outputScore(qint32(i / kWidth)) : noise(i);
        });
        tensor("decoder.ln.weight", {kWidth}, kTypeF32, constant(0.f));
        tensor("decoder.ln.bias", {kWidth}, kTypeF32, [](qint64 i) { return i == 0 ? 1.f : 0.f; });
    }
    static float outputScore(qint32 id)
    {
        const qint32 timestamp = id - kTokenFirstTimestamp;
        if (timestamp >= 0)
            return timestamp <= kSegmentEnd ? -0.0005f * float(kSegmentEnd - timestamp) : -20.f;
        switch (id) {
        case kSegmentWord: return 0.8f;
        case kTokenEndOfText: return 0.4f;
        case kTokenEnglish: return 12.f;
        default: return -20.f;
        }
    }

    const QByteArray& data() const { return m_data; }

private:
    QByteArray m_data;
    std::mt19937 m_random;
};

QByteArray tokenText(qint32 id)
{
    // The decoder suppresses these by their text, so they must exist.
    static const char* const fixed[] = {" ", " -", " '", " the", " a", " and", " to", " of"};
    if (id < qint32(std::size(fixed)))
        return fixed[id];
    static const char letters[] = "etaoinshrdlucmfwypvbgkjqxz";
    QByteArray word(" ");
    for (qint32 rest = id; rest > 0; rest /= 26)
        word.append(letters[rest % 26]);
    return word;
}

} // namespace

namespace TinyWhisperModel {

bool write(const QString& path, quint32 seed)
{
    ModelWriter model(seed);
    for (qint32 value : {kFileMagic, kVocab, kAudioContext, kWidth, kHeads, kLayers, kTextContext,
                         kWidth, kHeads, kLayers, kMels, kTypeF16})
        model.int32(value);

    // Mel filter bank: each band a triangle over a stretch of the FFT bins.
    model.int32(kMels);
    model.int32(kFftBins);
    for (int band = 0; band < kMels; ++band) {
        const double centre = 1.0 + band * (kFftBins - 2) / double(kMels);
        for (int bin = 0; bin < kFftBins; ++bin)
            model.float32(float(std::max(0.0, 1.0 - std::abs(bin - centre) / 2.5)));
    }

    model.int32(kTextTokens);
    for (qint32 id = 0; id < kTextTokens; ++id) {
        const QByteArray text = tokenText(id);
        model.int32(qint32(text.size()));
        model.bytes(text);
    }

    model.tensor("encoder.positional_embedding", {kWidth, kAudioContext}, kTypeF32, model.random(0.02f));
    model.tensor("encoder.conv1.weight", {3, kMels, kWidth}, kTypeF16, model.random(0.05f));
    model.tensor("encoder.conv1.bias", {1, kWidth}, kTypeF32, model.random(0.02f));
    model.tensor("encoder.conv2.weight", {3, kWidth, kWidth}, kTypeF16, model.random(0.05f));
    model.tensor("encoder.conv2.bias", {1, kWidth}, kTypeF32, model.random(0.02f));
    model.norm("encoder.ln_post");
    for (int layer = 0; layer < kLayers; ++layer) {
        const QByteArray block = "encoder.blocks." + QByteArray::number(layer);
        model.mlp(block);
        model.norm(block + ".attn_ln");
        model.attention(block + ".attn");
    }

    model.tensor("decoder.positional_embedding", {kWidth, kTextContext}, kTypeF32, model.random(0.02f));
    model.decoderOutput();
    for (int layer = 0; layer < kLayers; ++layer) {
        const QByteArray block = "decoder.blocks." + QByteArray::number(layer);
        model.mlp(block);
        model.norm(block + ".attn_ln");
        model.attention(block + ".attn");
        model.norm(block + ".cross_attn_ln");
        model.attention(block + ".cross_attn");
    }

    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(model.data()) == model.data().size()
        && file.commit();
}

} // namespace TinyWhisperModel
