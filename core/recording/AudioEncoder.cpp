/*
 * Encodes captured PCM to AAC or MP3 on a worker thread and writes it to a media file, keeping the
 * sound in step with the recording clock. Blocks are handed in from outside, made interleaved and
 * queued; the worker places each on the timeline, resamples it into a sample FIFO and takes whole
 * codec frames out of it. The calls go initialize, start, submit, stop. The mutex guards the
 * queue, while codec, FIFO and writer have no lock: the worker owns them from start until stop has
 * waited for it, and only then are the codec drained and the file finished.
 */
#include "recording/AudioEncoder.h"

#include "capture/AudioBlockConverter.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

namespace {
// Once this many blocks wait, the newly submitted one is dropped and the queued ones stay.
constexpr int kMaxQueuedBlocks = 100;
constexpr int kWaitStepMs = 100;
// Stopping first gives the worker this long to encode all that is queued. After that it is asked
// to leave the rest of the queue.
constexpr int kStopWaitMs = 10000;
constexpr int kInterruptWaitMs = 5000;
// A capture stamp further off than this is not taken as when the block was made. Stamps may
// lie ahead: sound from a device's monitor is stamped when it plays, after it was mixed.
constexpr qint64 kMaxStampDistanceMs = 3000;
// The average offset of the sound from the clock that is corrected.
constexpr double kSteadyOffsetMs = 3;

// Interleaves a planar block in place; an empty result names why the layout is impossible.
QString interleave(QByteArray& bytes, int channels, int bitsPerSample)
{
    const int bytesPerSample = bitsPerSample / 8;
    if (bitsPerSample < 8)
        return QStringLiteral("invalid bytesPerSample");
    // Checked before the modulo below, which would divide by zero with no channels.
    const qint64 frameBytes = qint64(bytesPerSample) * channels;
    if (frameBytes < 1)
        return QStringLiteral("invalid packed frame bytes");
    if (bytes.size() % frameBytes != 0)
        return QStringLiteral("planar data size is not aligned with channels and sample width");
    // With 2 channels of 32-bit samples, 3840 bytes split into two planes of 1920 bytes, 480
    // samples each.
    const qint64 planeSize = bytes.size() / channels;
    if (planeSize <= 0 || planeSize * channels != bytes.size())
        return QStringLiteral("invalid planar layout");
    // The planes point into the block's own bytes, so these must stay untouched until the
    // interleaved copy replaces them.
    std::vector<AudioBlockConverter::Buffer> planes;
    for (int channel = 0; channel < channels; ++channel)
        planes.push_back({bytes.constData() + channel * planeSize, planeSize});
    bytes = AudioBlockConverter::interleave(planes, channels, bytesPerSample);
    return QString();
}

AudioFormat formatOf(const AudioFrameData& block)
{
    AudioFormat format;
    format.sampleRate = block.sampleRate;
    format.channels = block.channels;
    format.bitsPerSample = block.bitsPerSample;
    format.isFloat = block.isFloat;
    format.isNonInterleaved = block.isNonInterleaved;
    return format;
}
} // namespace

AudioEncoder::AudioEncoder(QObject* parent)
    : QObject(parent)
{
}

AudioEncoder::~AudioEncoder()
{
    // The worker has to be gone before cleanup() frees the codec and the frame it uses.
    stop();
    cleanup();
}

QString AudioEncoder::codecName() const
{
    return m_config.useAAC ? QStringLiteral("AAC") : QStringLiteral("MP3");
}

bool AudioEncoder::initialize(const AudioEncoderConfig& config, const AudioFormat& inputFormat)
{
    // A second call is refused until cleanup() has run, as it would overwrite pointers still in
    // use.
    if (m_initialized) {
        qWarning() << "音频编码器已初始化";
        return false;
    }
    m_config = config;
    m_inputFormat = inputFormat;
    m_finishReported = false;
    const QDir outputDir = QFileInfo(m_config.outputPath).absoluteDir();
    if (!outputDir.exists())
        QDir().mkpath(outputDir.absolutePath());

    // Frees whatever was allocated up to the failure, so a later initialize() starts from nothing.
    // The FFmpeg free functions accept pointers that are still null.
    const auto fail = [this] {
        cleanup();
        emit initialized(false, QString());
        return false;
    };
    // The order matters: the first call allocates the output format and opens the codec, the
    // second adds the stream and copies the opened codec's parameters to it.
    if (!initializeFFmpeg() || !createOutputFile())
        return fail();

    m_frame = av_frame_alloc();
    m_packet = av_packet_alloc();
    if (!m_frame || !m_packet) {
        qWarning() << "分配 AVFrame/AVPacket 失败";
        return fail();
    }
    // A codec that reports 0 takes frames of any length, so a length is chosen for it. The same
    // size later sets how the FIFO is read, how the end is padded and how far a block may wander.
    m_frameSize = m_codecContext->frame_size > 0 ? m_codecContext->frame_size : 1024;
    m_frame->format = m_codecContext->sample_fmt;
    m_frame->nb_samples = m_frameSize;
    m_frame->sample_rate = m_codecContext->sample_rate;
    // The buffer is sized from the format, the sample count and the layout, so these must be set
    // before it is requested.
    if (av_channel_layout_copy(&m_frame->ch_layout, &m_codecContext->ch_layout) < 0
        || av_frame_get_buffer(m_frame, 0) < 0) {
        qWarning() << "分配音频帧缓冲区失败";
        return fail();
    }

    m_initialized = true;
    emit initialized(true, codecName());
    qDebug() << "[AudioEnc] 就绪:" << codecName();
    return true;
}

bool AudioEncoder::initializeFFmpeg()
{
    const char* name = m_config.useAAC ? "aac" : "libmp3lame";
    // The named encoder is preferred; if this FFmpeg build lacks it, any encoder for the same
    // codec will do.
    const AVCodec* codec = avcodec_find_encoder_by_name(name);
    if (!codec)
        codec = avcodec_find_encoder(m_config.useAAC ? AV_CODEC_ID_AAC : AV_CODEC_ID_MP3);
    if (!codec) {
        qWarning() << "找不到音频编码器:" << name;
        return false;
    }
    m_codecContext = avcodec_alloc_context3(codec);
    if (!m_codecContext) {
        qWarning() << "无法分配音频编码器上下文";
        return false;
    }
    m_codecContext->bit_rate = m_config.bitRate;
    m_codecContext->sample_rate = m_config.sampleRate;
    m_codecContext->sample_fmt = AV_SAMPLE_FMT_FLTP;
    av_channel_layout_default(&m_codecContext->ch_layout, m_config.channels);
    // One tick is one output sample, which is why m_nextPts can simply count samples.
    m_codecContext->time_base = AVRational{1, m_config.sampleRate};
    // Planar float is kept if the codec lists it or gives no list at all; otherwise the first
    // format it lists is used.
    if (codec->sample_fmts) {
        bool planarFloat = false;
        for (const AVSampleFormat* format = codec->sample_fmts; *format != AV_SAMPLE_FMT_NONE; ++format)
            planarFloat = planarFloat || *format == AV_SAMPLE_FMT_FLTP;
        if (!planarFloat)
            m_codecContext->sample_fmt = codec->sample_fmts[0];
    }

    // The container is allocated before the codec is opened, because whether it wants global
    // headers decides a flag that avcodec_open2() reads.
    if (!m_writer.allocate(m_config.outputPath))
        return false;
    if (m_writer.wantsGlobalHeader())
        m_codecContext->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

    const int ret = avcodec_open2(m_codecContext, codec, nullptr);
    if (ret < 0) {
        qWarning() << "打开音频编码器失败:" << MediaFileWriter::errorText(ret);
        return false;
    }
    // Taken from the opened context rather than from the configuration, so the FIFO delivers what
    // the codec really accepts.
    if (!m_samples.setOutput(m_codecContext->ch_layout.nb_channels, m_codecContext->sample_fmt,
                             m_codecContext->sample_rate)) {
        qWarning() << "无法分配重采样上下文";
        return false;
    }
    if (!setUpResampler(m_inputFormat, ""))
        return false;
    qDebug() << "[AudioEnc] 输入" << m_inputFormat.sampleRate << "Hz" << m_inputFormat.channels << "ch"
             << m_inputFormat.bitsPerSample << "bit" << (m_inputFormat.isFloat ? "float" : "int") << "-> 输出"
             << m_config.sampleRate << "Hz" << m_config.channels << "ch AAC";
    return true;
}

// Configures the FIFO for one input format and logs the stage that failed. The context text is
// only appended to the log message, to tell a format switch from the first setup.
bool AudioEncoder::setUpResampler(const AudioFormat& format, const char* context)
{
    AudioSampleFifo::Stage stage = AudioSampleFifo::Stage::None;
    const int ret = m_samples.setInput(format, &stage);
    if (ret >= 0)
        return true;
    const QString suffix = QString::fromUtf8(context);
    switch (stage) {
    case AudioSampleFifo::Stage::Allocate:
        qWarning().noquote() << QStringLiteral("无法分配重采样上下文%1").arg(suffix);
        break;
    case AudioSampleFifo::Stage::Initialize:
        qWarning().noquote() << QStringLiteral("初始化重采样器失败%1:").arg(suffix) << MediaFileWriter::errorText(ret);
        break;
    case AudioSampleFifo::Stage::Unsupported:
    case AudioSampleFifo::Stage::Options:
    case AudioSampleFifo::Stage::None:
        qWarning().noquote() << QStringLiteral("设置重采样参数失败%1:").arg(suffix) << MediaFileWriter::errorText(ret);
        break;
    }
    return false;
}

bool AudioEncoder::createOutputFile()
{
    if (!m_writer.isAllocated()) {
        qWarning() << "输出格式上下文未创建";
        return false;
    }
    if (!m_writer.addStream()) {
        qWarning() << "无法创建音频流";
        return false;
    }
    // Each step needs the one before: the header describes the stream, so the codec parameters
    // must be in place and the file open before it is written.
    return m_writer.copyParameters(m_codecContext) && m_writer.open() && m_writer.writeHeader(false);
}

bool AudioEncoder::start()
{
    if (!m_initialized) {
        qWarning() << "音频编码器未初始化";
        return false;
    }
    if (m_running) {
        qWarning() << "音频编码器已在运行";
        return false;
    }
    if (m_writer.trailerWritten()) {
        // The file is finished; sound could only go into a closed file.
        qWarning() << "音频编码器已停止";
        return false;
    }
    // Set before the thread exists: a worker that found the queue empty and this flag false would
    // finish at once.
    m_running = true;
    m_finishReported = false;
    // Fragments keep no edit list that a decoder honours, so the codec's priming stays in
    // the decoded sound: it takes the first samples of the timeline, and frame times start
    // after it so the file's first packet is at zero.
    const int priming = std::max(0, m_codecContext->initial_padding);
    // With a padding of 1024 samples the first frame gets time 1024, and the codec stamps its
    // first packet 1024 earlier, at 0.
    m_samples.setTimelineStart(priming);
    m_nextPts = priming;
    m_encodedFrames = 0;
    m_thread.reset(QThread::create([this] { processEncodingQueue(); }));
    m_thread->setObjectName(QStringLiteral("AudioEncoderThread"));
    m_thread->start(QThread::InheritPriority);
    return true;
}

void AudioEncoder::setRecordStartTime(std::chrono::steady_clock::time_point start)
{
    // Until this has been called, placeBlock() does no aligning and blocks are simply joined end
    // to end.
    m_recordStart = start;
    m_recordStartSet = true;
}

void AudioEncoder::submitAudioData(const AudioData& data, qint64 recordTimeMs)
{
    if (!m_running)
        return;
    // The copy shares its data with the caller's block until it is changed, so interleaving leaves
    // the caller's bytes as they were.
    QByteArray bytes = data.data;
    // With a single channel, planar and interleaved data are the same bytes.
    if (data.isNonInterleaved && data.channels > 1) {
        const QString reason = interleave(bytes, data.channels, data.bitsPerSample);
        if (!reason.isEmpty()) {
            qWarning() << "[AudioEnc] 输入PCM布局异常，丢弃本块音频:" << reason << "sampleRate=" << data.sampleRate
                       << "channels=" << data.channels << "bitsPerSample=" << data.bitsPerSample
                       << "isFloat=" << data.isFloat << "isNonInterleaved=" << data.isNonInterleaved
                       << "bytes=" << data.data.size();
            return;
        }
    }
    // Zero when a sample is narrower than 8 bits or there are no channels; returning here also
    // protects the division below.
    const int bytesPerFrame = (data.bitsPerSample / 8) * data.channels;
    if (bytesPerFrame <= 0 || bytes.isEmpty())
        return;

    auto block = std::make_shared<AudioFrameData>();
    block->data = bytes;
    block->timestampMs = data.timestampMs;
    block->recordTimeMs = recordTimeMs;
    // Counts samples per channel: 3840 bytes of 32-bit stereo are 3840 / 8 = 480.
    block->sampleCount = int(bytes.size() / bytesPerFrame);
    block->sampleRate = data.sampleRate;
    block->channels = data.channels;
    block->bitsPerSample = data.bitsPerSample;
    block->isFloat = data.isFloat;
    block->isNonInterleaved = false;
    // The block was made when it was captured; the time it then spent on its way here would
    // otherwise push it later on the timeline (and a block of sound still to be played, earlier).
    if (data.timestampMs > 0) {
        // Positive for a block captured in the past, negative for one stamped ahead. Both sides
        // are wall-clock milliseconds, so a clock that was set in between can give a large
        // distance, which the limit below filters out.
        const qint64 delay = QDateTime::currentMSecsSinceEpoch() - data.timestampMs;
        if (std::abs(delay) <= kMaxStampDistanceMs)
            block->deliveryDelayMs = delay;
    }

    QMutexLocker lock(&m_mutex);
    // A dropped block does not shift the sound after it: once a start time is set, placeBlock()
    // fills a gap longer than a codec frame with silence.
    if (m_queue.size() >= kMaxQueuedBlocks) {
        qWarning() << "音频编码队列已满，丢弃数据";
        return;
    }
    m_queue.append(std::move(block));
    m_condition.wakeOne();
}

void AudioEncoder::pause()
{
    if (!m_running || m_paused)
        return;
    // Only the flag changes; the worker goes on encoding what is queued.
    m_paused = true;
}

void AudioEncoder::resume()
{
    if (!m_running || !m_paused)
        return;
    QMutexLocker lock(&m_mutex);
    m_paused = false;
    m_condition.wakeAll();
}

void AudioEncoder::processEncodingQueue()
{
    // Blocks queued before a pause are encoded like any other: they belong to the recording.
    // What is queued at stop is encoded too, then the last frame is completed with silence.
    QThread* self = QThread::currentThread();
    for (;;) {
        std::shared_ptr<AudioFrameData> block;
        {
            // The lock is held just to take a block, so that submitting is not held up by
            // resampling, encoding or writing.
            QMutexLocker lock(&m_mutex);
            while (m_queue.isEmpty() && m_running)
                m_condition.wait(&m_mutex, kWaitStepMs);
            // An empty queue at this point means the encoder was stopped, since the loop above
            // waits otherwise. An interruption leaves even with blocks still queued.
            if (m_queue.isEmpty() || self->isInterruptionRequested())
                break;
            block = m_queue.takeFirst();
        }
        // Read once per block, so all frames it completes are treated alike: those encoded after a
        // stop are written but not announced by frameEncoded.
        const bool live = m_running;
        processBlock(*block, live);
        encodeWholeFrames(live, block->timestampMs);
    }
    // Reached after an interruption as well, so samples already in the FIFO are still encoded.
    finishStream();
}

bool AudioEncoder::ensureInputResamplerForFormat(const AudioFormat& format)
{
    // The FIFO is asked too, because an equal format is of no use if it has no resampler set up
    // for it.
    if (format == m_inputFormat && m_samples.hasInput())
        return true;
    if (!(format == m_inputFormat)) {
        qWarning() << "[AudioEnc] 输入 PCM 格式变化，重配重采样器:"
                   << "sampleRate" << m_inputFormat.sampleRate << "->" << format.sampleRate
                   << "channels" << m_inputFormat.channels << "->" << format.channels
                   << "bitsPerSample" << m_inputFormat.bitsPerSample << "->" << format.bitsPerSample
                   << "isFloat" << m_inputFormat.isFloat << "->" << format.isFloat
                   << "isNonInterleaved" << m_inputFormat.isNonInterleaved << "->" << format.isNonInterleaved;
    }
    // The remembered format changes only on success, so the next block in the new format tries the
    // switch again.
    if (!setUpResampler(format, "（格式切换）"))
        return false;
    m_inputFormat = format;
    return true;
}

void AudioEncoder::processBlock(const AudioFrameData& block, bool live)
{
    if (!ensureInputResamplerForFormat(formatOf(block))) {
        if (live)
            qWarning() << "[AudioEnc] 格式切换失败，丢弃本块音频";
        return;
    }
    if (block.sampleCount <= 0)
        return;
    // Has to come before the push: it adds silence or cuts sound so that the samples pushed next
    // land at their time.
    placeBlock(block);
    const int ret = m_samples.push(reinterpret_cast<const std::uint8_t*>(block.data.constData()), block.sampleCount);
    if (ret < 0)
        qWarning() << "重采样失败:" << MediaFileWriter::errorText(ret);
}

void AudioEncoder::placeBlock(const AudioFrameData& block)
{
    // Without a start time, a record time or a sample rate there is nothing to compute a position
    // from, so the block follows the previous one directly.
    if (!m_recordStartSet || block.recordTimeMs < 0 || block.sampleRate <= 0)
        return;
    const int rate = m_samples.outputRate();
    // The block ends when it was made (handed in, less its journey) and starts its own
    // length before that.
    const double blockSamples = double(block.sampleCount) * rate / block.sampleRate;
    // At 48000 Hz, 480 samples handed in at 1000 ms after a delay of 20 ms end at 980 ms, which is
    // sample 47040, and start at 46560.
    const double endMs = double(block.recordTimeMs - block.deliveryDelayMs);
    const qint64 start = std::llround(endMs * rate / 1000.0 - blockSamples);
    if (!m_firstBlockPlaced) {
        // Exactly at its time: silence before it, or what of it lies before the start cut.
        m_firstBlockPlaced = true;
        // The start may be negative: 480 samples ending at 5 ms start at 240 - 480 = -240, so 240
        // samples lie before the recording and are cut.
        const qint64 silence = m_samples.alignTo(start, 0);
        if (silence > 0) {
            const qint64 bytes = silence * m_samples.outputBytesPerSample() * m_samples.outputChannels();
            qDebug() << "[AudioEnc] 首帧对齐：补前置静音" << silence * 1000 / rate << "ms (" << bytes
                     << "字节), 本帧录制时间戳" << block.recordTimeMs << "ms";
        }
        return;
    }
    // Within one codec frame the block is left where it falls, so small wobbles of the
    // delivery do not cut the sound; beyond that the clock wins. An offset that persists
    // (the first block's stamp was off, or the sound card's clock drifts) is taken out once
    // its average passes a few milliseconds.
    if (!m_placement)
        m_placement.emplace(m_frameSize, rate * kSteadyOffsetMs / 1000.0);
    // With frames of 1024 samples at 48000 Hz the tolerance is about 21 ms, and the steady offset
    // of 3 ms is 144 samples. The position returned is where the block shall start; the FIFO then
    // reports how many samples of silence it added, or a negative count for a cut.
    const qint64 moved = m_samples.alignTo(m_placement->place(start, m_samples.position()), 0);
    if (moved > 0)
        qDebug() << "[AudioEnc] 按录制时钟补静音" << moved * 1000 / rate << "ms";
    else if (moved < 0)
        qDebug() << "[AudioEnc] 按录制时钟裁剪" << -moved * 1000 / rate << "ms";
}

void AudioEncoder::encodeWholeFrames(bool live, qint64 timestampMs)
{
    // Less than one frame stays in the FIFO and is completed by the next block, or by silence at
    // the end.
    while (m_samples.size() >= m_frameSize) {
        // The codec may still hold a reference to the buffer of the last frame sent. This call
        // then gives the frame a buffer of its own, so new samples do not overwrite sound waiting
        // to be encoded.
        if (av_frame_make_writable(m_frame) < 0) {
            qWarning() << "无法使帧可写";
            return;
        }
        if (m_samples.read(m_frame, m_frameSize) < m_frameSize)
            return;
        m_frame->pts = m_nextPts;
        // Moves on even if encoding fails, so a lost frame leaves a gap instead of pulling all
        // later sound forward.
        m_nextPts += m_frameSize;
        // The time passed on is that of the block that completed the frame, so a long block can
        // announce several frames with the same time.
        if (encodeFrame(m_frame)) {
            ++m_encodedFrames;
            if (live)
                emit frameEncoded(timestampMs);
        }
    }
}

void AudioEncoder::finishStream()
{
    // The resampler's tail is real sound and must be taken out before the padding, or it would end
    // up behind the silence.
    m_samples.flushResampler();
    // With 300 samples left and frames of 1024, 724 samples of silence are added so that the loop
    // below can take a whole frame.
    const int padded = m_samples.padTo(m_frameSize);
    if (padded > 0)
        qDebug() << "[AudioEnc] 填充静音" << padded * m_samples.outputBytesPerSample() * m_samples.outputChannels()
                 << "字节";
    encodeWholeFrames(false, 0);
}

bool AudioEncoder::encodeFrame(AVFrame* frame)
{
    int ret = avcodec_send_frame(m_codecContext, frame);
    if (ret < 0) {
        const QString error = MediaFileWriter::errorText(ret);
        qWarning() << "发送帧到编码器失败:" << error;
        emit encodingError(QStringLiteral("发送帧失败: %1").arg(error));
        return false;
    }
    AVStream* stream = m_writer.stream();
    for (;;) {
        // One frame can yield no packet or several, so packets are fetched until the codec asks
        // for more input. EAGAIN is therefore the normal end and not an error.
        ret = avcodec_receive_packet(m_codecContext, m_packet);
        if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF)
            return true;
        if (ret < 0) {
            const QString error = MediaFileWriter::errorText(ret);
            qWarning() << "接收编码包失败:" << error;
            emit encodingError(QStringLiteral("接收包失败: %1").arg(error));
            return false;
        }
        // The codec counts in samples, the stream in the unit its container uses, which may have
        // been changed when the header was written.
        av_packet_rescale_ts(m_packet, m_codecContext->time_base, stream->time_base);
        m_packet->stream_index = stream->index;
        const int written = m_writer.writePacket(m_packet);
        // The one packet is reused for each receive, so its data is released whether or not the
        // write succeeded.
        av_packet_unref(m_packet);
        if (written < 0) {
            qWarning() << "写入帧失败:" << MediaFileWriter::errorText(written);
            return true;
        }
    }
}

void AudioEncoder::flushEncoder()
{
    // A null frame tells the codec that no more input comes; it then hands out the packets it held
    // back. It accepts no further frames after that, so this must follow the worker's last one.
    if (!m_codecContext || !m_packet || avcodec_send_frame(m_codecContext, nullptr) < 0)
        return;
    AVStream* stream = m_writer.stream();
    while (avcodec_receive_packet(m_codecContext, m_packet) >= 0) {
        av_packet_rescale_ts(m_packet, m_codecContext->time_base, stream->time_base);
        m_packet->stream_index = stream->index;
        m_writer.writePacket(m_packet);
        av_packet_unref(m_packet);
    }
}

void AudioEncoder::stop()
{
    if (!m_initialized)
        return;
    bool wasRunning = false;
    {
        // Clearing the flag under the lock keeps the worker from checking it and then going to
        // sleep just after the wake-up has passed.
        QMutexLocker lock(&m_mutex);
        wasRunning = m_running.exchange(false);
        m_condition.wakeAll();
    }
    if (m_thread) {
        // The interruption is only looked at between blocks, so a worker held up in a slow write
        // ends after the current block. The last wait has no limit, and stop() can therefore block
        // for longer than the two timeouts together.
        if (!m_thread->wait(kStopWaitMs)) {
            qWarning() << "[AudioEnc] 编码线程超时未退出，准备强制结束";
            m_thread->requestInterruption();
            {
                QMutexLocker lock(&m_mutex);
                m_condition.wakeAll();
            }
            // The worker still uses the codec and the file: it is waited for, never abandoned.
            if (!m_thread->wait(kInterruptWaitMs))
                m_thread->wait();
        }
        m_thread.reset();
    }
    // The old value of the flag ensures that a repeated stop, such as the one in the destructor,
    // does not drain the codec again.
    if (wasRunning)
        flushEncoder();
    // Also true for an encoder that was initialized but not started: its header is on disk, so the
    // file still gets its trailer. This comes after the drain, as packets cannot follow the
    // trailer.
    if (!m_writer.trailerWritten()) {
        const int ret = m_writer.finish();
        if (ret < 0)
            qWarning() << "[AudioEnc] 写入文件尾失败:" << MediaFileWriter::errorText(ret);
    }
    // The exchange lets one caller through, so encodingFinished is emitted once per run however
    // often stop() is called.
    if (m_finishReported.exchange(true))
        return;
    qDebug() << "[AudioEnc] 已停止 编码" << m_encodedFrames.load() << "帧";
    emit encodingFinished();
}

void AudioEncoder::cleanup()
{
    // Expects the worker to have ended. The FFmpeg calls set the pointers back to null, so running
    // this twice, or after a half-finished initialize(), frees nothing a second time.
    m_samples.reset();
    av_packet_free(&m_packet);
    av_frame_free(&m_frame);
    avcodec_free_context(&m_codecContext);
    m_writer.close();
    {
        QMutexLocker lock(&m_mutex);
        m_queue.clear();
    }
    // Makes stop() return at once and lets initialize() be called again.
    m_initialized = false;
}
