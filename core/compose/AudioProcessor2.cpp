/*
 * Turns up to two recorded sources into one AAC stream, slice by slice. Between beginSegment and
 * endSegment, consume reads and mixes the sources in short steps and passes them, directly or
 * through the tempo changer, to place, which trims them to the slice and fills m_queue.
 * encodeQueued cuts that queue into encoder frames and receivePackets writes the results. The
 * output context, recording length and sources have to be set before createAudioStream and the
 * first slice, and flush comes after the last one. A failed source or packet write sets
 * m_writeFailed, which stops further encoding.
 */
#include "compose/AudioProcessor2.h"

#include "recording/MediaFileWriter.h"

#include <QDebug>
#include <QFileInfo>

#include <soundtouch/SoundTouch.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

namespace {

constexpr int kChannels = AudioSourceInfo2::kChannels;
// Source read per step: a tenth of a second keeps the buffers small.
constexpr qint64 kStepSamples = AudioProcessor2::kSampleRate / 10;
// Counted in frames, so the float buffer that receives a chunk holds kTempoChunk * kChannels
// values.
constexpr int kTempoChunk = 8192;

qint64 msToSamples(qint64 ms)
{
    return ms * AudioProcessor2::kSampleRate / 1000;
}

// Speeds within a thousandth of 1 bypass the tempo changer. beginSegment, consume and endSegment
// must all decide by this test, or latency would be cut from sound that was never delayed.
bool isUnitSpeed(double speed)
{
    return std::abs(speed - 1.0) < 0.001;
}

// Shared by the export and the probe in tempoLatency: a latency measured under other settings
// would not fit the exported sound. Only the tempo varies, while pitch and rate stay at 1.
void configureTempo(soundtouch::SoundTouch& tempo, double speed)
{
    tempo.setSampleRate(AudioProcessor2::kSampleRate);
    tempo.setChannels(kChannels);
    tempo.setTempo(speed);
    tempo.setPitch(1.0);
    tempo.setRate(1.0);
    tempo.setSetting(SETTING_USE_AA_FILTER, 1);
    tempo.setSetting(SETTING_USE_QUICKSEEK, 0);
    tempo.setSetting(SETTING_SEQUENCE_MS, 40);
    tempo.setSetting(SETTING_SEEKWINDOW_MS, 15);
    tempo.setSetting(SETTING_OVERLAP_MS, 8);
}

} // namespace

AudioProcessor2::AudioProcessor2() = default;

AudioProcessor2::~AudioProcessor2()
{
    cleanup();
}

bool AudioProcessor2::openSource(const QString& path, std::unique_ptr<AudioSourceInfo2>& target,
                                 const char* okText, const char* failText)
{
    // Cleared first, so a failed open leaves the source absent instead of keeping an earlier file.
    target.reset();
    if (path.isEmpty()) {
        qCritical() << "系统音频路径为空";
        return false;
    }
    if (!QFileInfo::exists(path)) {
        qWarning().noquote() << "音频文件不存在:" << path;
        qWarning().noquote() << failText << path;
        return false;
    }
    auto source = std::make_unique<AudioSourceInfo2>();
    // The recording length is handed over here, so setRecordingLength has to be called before a
    // source is opened.
    if (!source->open(path, msToSamples(m_recordingLengthMs))) {
        // Dropped: the export goes on with the other source, or without sound.
        qWarning().noquote() << failText << path;
        return false;
    }
    qDebug().noquote() << okText << path;
    target = std::move(source);
    return true;
}

bool AudioProcessor2::openSystemSource(const QString& path)
{
    return openSource(path, m_system, "已打开系统音频源:", "打开系统音频源失败:");
}

bool AudioProcessor2::openMicrophoneSource(const QString& path)
{
    return openSource(path, m_microphone, "已打开麦克风音频源:", "打开麦克风音频源失败:");
}

bool AudioProcessor2::hasAudioSource() const
{
    return m_system || m_microphone;
}

// Has to run before the container's header is written, since it adds a stream. When it fails after
// allocating the encoder, m_encoder is null again, and the slice calls and flush then do nothing.
bool AudioProcessor2::createAudioStream(int bitRate)
{
    if (!m_output) {
        qCritical() << "输出格式上下文未设置";
        return false;
    }
    if (!hasAudioSource()) {
        qCritical() << "没有可用的音频源";
        return false;
    }
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!codec) {
        qCritical() << "未找到AAC编码器";
        return false;
    }
    m_stream = avformat_new_stream(m_output, nullptr);
    if (!m_stream) {
        qCritical() << "创建音频流失败";
        return false;
    }
    m_stream->disposition |= AV_DISPOSITION_DEFAULT;
    m_encoder = avcodec_alloc_context3(codec);
    m_encoder->sample_rate = kSampleRate;
    m_encoder->bit_rate = bitRate;
    av_channel_layout_default(&m_encoder->ch_layout, kChannels);
    m_encoder->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
    m_encoder->time_base = AVRational{1, kSampleRate};
    // Containers such as MP4 keep the codec configuration in their header instead of in the
    // packets. The encoder must know this before it is opened.
    if (m_output->oformat->flags & AVFMT_GLOBALHEADER)
        m_encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    const int opened = avcodec_open2(m_encoder, codec, nullptr);
    if (opened < 0) {
        qCritical().noquote() << "打开音频编码器失败:" << MediaFileWriter::errorText(opened);
        avcodec_free_context(&m_encoder);
        m_stream = nullptr;
        return false;
    }
    // Copied after opening, because the encoder creates its extradata only then.
    avcodec_parameters_from_context(m_stream->codecpar, m_encoder);
    m_stream->time_base = m_encoder->time_base;

    m_frame = av_frame_alloc();
    m_packet = av_packet_alloc();
    AudioSampleFifo::Stage stage = AudioSampleFifo::Stage::None;
    // The queue takes the mixer's 16-bit interleaved samples and delivers the encoder's sample
    // format, so no other step has to convert.
    if (!m_frame || !m_packet || !m_queue.setOutput(kChannels, m_encoder->sample_fmt, kSampleRate)
        || m_queue.setInput(AudioFormat{kSampleRate, kChannels, 16, false, false}, &stage) < 0) {
        qCritical() << "创建编码重采样器失败";
        avcodec_free_context(&m_encoder);
        m_stream = nullptr;
        return false;
    }
    m_frame->format = m_encoder->sample_fmt;
    m_frame->sample_rate = kSampleRate;
    // An encoder without a fixed frame size reports 0, and 1024 is used instead. The count has to
    // be set before av_frame_get_buffer, which sizes the buffers by it.
    m_frame->nb_samples = m_encoder->frame_size > 0 ? m_encoder->frame_size : 1024;
    av_channel_layout_copy(&m_frame->ch_layout, &m_encoder->ch_layout);
    if (av_frame_get_buffer(m_frame, 0) < 0) {
        avcodec_free_context(&m_encoder);
        m_stream = nullptr;
        return false;
    }

    m_tempo = std::make_unique<soundtouch::SoundTouch>();
    configureTempo(*m_tempo, 1.0);
    return true;
}

// Restarts the timestamps at 0 and clears the failure flag. The sources, the encoder and samples
// still queued are left alone.
void AudioProcessor2::reset()
{
    m_encodedSamples = 0;
    m_writeFailed = false;
    m_inSegment = false;
}

bool AudioProcessor2::beginSegment(qint64 sourceStartMs, qint64 outputStartMs, qint64 sourceEndMs, double speed)
{
    // Without an encoder the slice calls report success, so an export without sound can make the
    // same calls.
    if (!m_encoder)
        return true;
    m_sourceCursor = msToSamples(sourceStartMs);
    // An end before the start gives an empty slice, not a negative length.
    m_sourceEnd = std::max(m_sourceCursor, msToSamples(sourceEndMs));
    m_speed = speed > 0 ? speed : 1.0;
    // The slice's exact output length, rounded down: 3000 source samples at speed 2 may place
    // 1500. place counts it down and endSegment fills what remains.
    m_segmentAllowance = qint64(double(m_sourceEnd - m_sourceCursor) / m_speed);
    // The slice's sound starts with its first picture; what the previous slice left short
    // (its pictures round up to whole frames) is silence.
    m_queue.alignTo(msToSamples(outputStartMs), 0);
    // Sound left in the tempo changer from an earlier slice must not leak into this one.
    m_tempo->clear();
    m_tempo->setTempo(m_speed);
    m_tempoSkip = isUnitSpeed(m_speed) ? 0 : tempoLatency(m_speed);
    m_inSegment = true;
    return true;
}

bool AudioProcessor2::processOnce(qint64 durationMs, double)
{
    if (!m_encoder || !m_inSegment)
        return true;
    // Clamped to what is left of the slice; once its end is reached this is 0 and consume does
    // nothing. The speed stays the one given to beginSegment.
    consume(std::min(msToSamples(durationMs), m_sourceEnd - m_sourceCursor));
    return encodeQueued(false);
}

// The order matters: the remaining source goes in, the tempo changer gives up its tail, and only
// then is the shortfall known. With 1500 samples allowed and 1490 placed, 10 samples of silence
// follow. A second call does nothing.
void AudioProcessor2::endSegment()
{
    if (!m_encoder || !m_inSegment)
        return;
    consume(m_sourceEnd - m_sourceCursor);
    if (!isUnitSpeed(m_speed))
        drainTempo(true);
    // Rounding in the tempo change leaves the slice a few samples short at most.
    if (m_segmentAllowance > 0)
        m_queue.pushSilence(m_segmentAllowance);
    m_segmentAllowance = 0;
    m_tempo->clear();
    m_inSegment = false;
    encodeQueued(false);
}

// samples counts single values, not stereo frames. The sum is formed as int, so 30000 + 10000
// gives 40000 and is clamped to 32767 instead of wrapping to a negative value.
void AudioProcessor2::mixInto(qint16* a, const qint16* b, qint64 samples)
{
    for (qint64 i = 0; i < samples; ++i)
        a[i] = qint16(std::clamp(int(a[i]) + int(b[i]), -32768, 32767));
}

// Stretches silence followed by a short tone and compares where the tone starts with where the
// speed alone would put it. beginSegment uses the result as the number of leading samples to drop.
qint64 AudioProcessor2::tempoLatency(double speed)
{
    static std::mutex mutex;
    static std::map<int, qint64> measured; // by speed in thousandths
    const int key = int(std::lround(speed * 1000));
    // Held during the measurement too, so a second thread asking for the same speed waits and then
    // finds the stored result.
    std::lock_guard<std::mutex> lock(mutex);
    if (const auto it = measured.find(key); it != measured.end())
        return it->second;
    soundtouch::SoundTouch probe;
    configureTempo(probe, speed);
    const int lead = kSampleRate / 5;
    const int total = kSampleRate / 2;
    std::vector<float> input(std::size_t(total) * kChannels, 0.0f);
    // The tone peaks at 0.5, twice the 0.25 threshold used below, so the search for its start in
    // the input is sure to end.
    for (int i = lead; i < lead + kSampleRate / 20; ++i)
        input[std::size_t(i) * kChannels] = input[std::size_t(i) * kChannels + 1] =
            0.5f * float(std::sin(2 * M_PI * 1000.0 * (i - lead) / kSampleRate));
    probe.putSamples(input.data(), uint(total));
    probe.flush();
    std::vector<float> output(std::size_t(total) * kChannels);
    qint64 position = 0;
    qint64 onset = -1;
    // Ends at the first loud sample or when no output is left; in the latter case onset stays -1
    // and the latency counts as 0.
    while (onset < 0) {
        const uint got = probe.receiveSamples(output.data(), uint(total));
        if (got == 0)
            break;
        for (uint i = 0; i < got && onset < 0; ++i)
            if (std::abs(output[std::size_t(i) * kChannels]) > 0.25f)
                onset = position + i;
        position += got;
    }
    // The input's start is found with the same threshold as the output's, so the tone's gradual
    // rise does not count as latency.
    qint64 inputOnset = lead;
    while (std::abs(input[std::size_t(inputOnset) * kChannels]) <= 0.25f)
        ++inputOnset;
    // If the input crosses the threshold at 9600 and the speed is 2, the tone is expected at 4800;
    // found at 5000, the latency is 200. An early start counts as 0, since place can only drop
    // samples.
    const qint64 latency = onset < 0 ? 0 : std::max<qint64>(0, onset - qint64(std::lround(inputOnset / speed)));
    measured.emplace(key, latency);
    return latency;
}

void AudioProcessor2::consume(qint64 samples)
{
    while (samples > 0) {
        const qint64 step = std::min(samples, kStepSamples);
        const std::size_t values = std::size_t(step) * kChannels;
        // Starts as silence, with one value per channel for every frame of the step.
        m_mix.assign(values, 0);
        if (m_system)
            m_system->read(m_sourceCursor, step, m_mix.data());
        if (m_microphone) {
            m_other.resize(values);
            m_microphone->read(m_sourceCursor, step, m_other.data());
            if (m_system)
                mixInto(m_mix.data(), m_other.data(), qint64(values));
            else
                m_mix.swap(m_other);
        }
        // Only the first failure is recorded, so the system sound's error wins when both sources
        // fail in the same step.
        for (const AudioSourceInfo2* source : {m_system.get(), m_microphone.get()}) {
            if (source && source->failed() && !m_writeFailed) {
                m_writeFailed = true;
                m_lastError = source->errorText();
            }
        }
        // Leaves before the cursor moves, so nothing of the failed step is placed, and
        // encodeQueued reports the failure.
        if (m_writeFailed)
            return;
        m_sourceCursor += step;
        samples -= step;
        if (isUnitSpeed(m_speed)) {
            place(m_mix.data(), step);
            continue;
        }
        m_floats.resize(values);
        for (std::size_t i = 0; i < values; ++i)
            m_floats[i] = float(m_mix[i]) / 32768.0f;
        // SoundTouch counts frames, not values, hence step. Draining after every step keeps its
        // buffer small; drainTempo overwrites m_mix and m_floats, which are no longer needed by
        // then.
        m_tempo->putSamples(m_floats.data(), uint(step));
        drainTempo(false);
    }
}

// flush forces out the tail the tempo changer still holds, padded with extra samples that place
// cuts off. It is used only at the end of a slice.
void AudioProcessor2::drainTempo(bool flush)
{
    if (flush)
        m_tempo->flush();
    m_floats.resize(std::size_t(kTempoChunk) * kChannels);
    for (;;) {
        const uint got = m_tempo->receiveSamples(m_floats.data(), kTempoChunk);
        if (got == 0)
            break;
        m_mix.resize(std::size_t(got) * kChannels);
        // Stretched sound can reach or pass full scale: 1.0 becomes 32768, one above the 16-bit
        // limit, and is clamped to 32767.
        for (std::size_t i = 0; i < m_mix.size(); ++i)
            m_mix[i] = qint16(std::clamp(std::lround(m_floats[i] * 32768.0f), -32768L, 32767L));
        place(m_mix.data(), got);
    }
}

void AudioProcessor2::place(const qint16* samples, qint64 frames)
{
    // The latency may span several calls: with 300 samples to skip and 200 arriving, all 200 are
    // dropped and 100 remain for the next call. Skipped samples do not use up the slice's
    // allowance.
    const qint64 skipped = std::min(frames, m_tempoSkip);
    m_tempoSkip -= skipped;
    samples += skipped * kChannels;
    frames -= skipped;
    // Never past the slice's length: what a drained tempo change pads on is not the slice's.
    const qint64 kept = std::min(frames, m_segmentAllowance);
    if (kept <= 0)
        return;
    m_queue.push(reinterpret_cast<const std::uint8_t*>(samples), int(kept));
    m_segmentAllowance -= kept;
}

// Without all, only full frames are encoded and the rest waits for more sound, even across slices:
// of 2500 samples at a frame size of 1024, two frames go out and 452 stay. With all, those 452
// form a last short frame.
bool AudioProcessor2::encodeQueued(bool all)
{
    const int fullFrame = m_encoder->frame_size > 0 ? m_encoder->frame_size : 1024;
    while (!m_writeFailed && (m_queue.size() >= fullFrame || (all && m_queue.size() > 0))) {
        // The encoder may still hold a reference to the previous frame's buffers, so they must not
        // be overwritten in place.
        if (av_frame_make_writable(m_frame) < 0)
            return false;
        const int got = m_queue.read(m_frame, std::min(fullFrame, m_queue.size()));
        if (got <= 0)
            break;
        // Timed by the running sample count in the encoder's 1/kSampleRate base: 0, 1024, 2048 and
        // so on. The count advances before the send, so a frame the encoder rejects leaves a gap
        // and later sound keeps its time.
        m_frame->pts = m_encodedSamples;
        m_encodedSamples += got;
        const int sent = avcodec_send_frame(m_encoder, m_frame);
        // Back to the full size for the next turn, whatever count this frame carried.
        m_frame->nb_samples = fullFrame;
        if (sent < 0) {
            qCritical().noquote() << "avcodec_send_frame fail, error: " << MediaFileWriter::errorText(sent);
            continue;
        }
        if (!receivePackets())
            return false;
    }
    return !m_writeFailed;
}

// Takes packets until the encoder wants more input or is fully drained. An encoding error is only
// logged and still returns true; a failed write is what fails the export.
bool AudioProcessor2::receivePackets()
{
    for (;;) {
        const int result = avcodec_receive_packet(m_encoder, m_packet);
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            return true;
        if (result < 0) {
            qCritical().noquote() << "avcodec_receive_packet fail, error: " << MediaFileWriter::errorText(result);
            return true;
        }
        // The muxer may have replaced the stream's time base when it wrote the header, so the
        // encoder's timestamps are converted for each packet.
        av_packet_rescale_ts(m_packet, m_encoder->time_base, m_stream->time_base);
        m_packet->stream_index = m_stream->index;
        const int written = av_interleaved_write_frame(m_output, m_packet);
        av_packet_unref(m_packet);
        if (written < 0) {
            m_writeFailed = true;
            m_lastError = QStringLiteral("写入音频包失败: %1").arg(MediaFileWriter::errorText(written));
            qWarning().noquote() << m_lastError;
            return false;
        }
    }
}

bool AudioProcessor2::flush()
{
    if (!m_encoder)
        return true;
    if (!encodeQueued(true))
        return false;
    // A null frame puts the encoder into draining, after which it accepts no more sound. The
    // queued samples therefore have to be sent first.
    const int result = avcodec_send_frame(m_encoder, nullptr);
    if (result < 0 && result != AVERROR_EOF)
        qWarning().noquote() << "刷新音频编码器失败:" << result << "(" << MediaFileWriter::errorText(result) << ")";
    return receivePackets() && !m_writeFailed;
}

// The output context is only borrowed and the stream belongs to it, so both pointers are dropped
// without freeing. The sources and the context have to be set again before another export.
void AudioProcessor2::cleanup()
{
    m_system.reset();
    m_microphone.reset();
    avcodec_free_context(&m_encoder);
    av_frame_free(&m_frame);
    av_packet_free(&m_packet);
    m_queue.reset();
    m_stream = nullptr;
    m_output = nullptr;
    m_inSegment = false;
}
