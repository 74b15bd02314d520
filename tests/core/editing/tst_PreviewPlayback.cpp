#include "compose/AudioDecoder.h"
#include "editing/AudioPlayer.h"
#include "editing/PreviewPlayback.h"
#include "editing/PreviewSound.h"
#include "project/RecordMetadata.h"
#include "project/VideoClip.h"
#include "BarcodeProject.h"
#include "CapturedMessages.h"
#include "EditSlices.h"

#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

namespace {

using EditSlices::slice;

constexpr unsigned kPeriodFrames = 480; // 10 ms at 48 kHz

std::shared_ptr<const PreviewEdit> editOf(const QList<VideoClip>& slices, bool muteSystem = false,
                                          bool muteMicrophone = false)
{
    auto edit = std::make_shared<PreviewEdit>();
    edit->timeline = PlaybackTimeline(PlaybackTimeline::getPlaybackClips(slices));
    edit->muteSystemAudio = muteSystem;
    edit->muteMicrophone = muteMicrophone;
    return edit;
}

// The playback driven as the sound device would drive it, but by the test: each pump is one
// device period, and the wall clock moves by exactly that period.
class Pumped
{
public:
    explicit Pumped(std::shared_ptr<const PreviewEdit> edit)
        : playback([this] { return nowMs.load(); }, hooks())
    {
        playback.setEdit(std::move(edit));
        AudioPlayerConfig config;
        config.sampleFormat = AV_SAMPLE_FMT_S16;
        config.backend = AudioPlayerConfig::Backend::Pumped;
        config.callback = [this](void* out, unsigned frames) {
            playback.onRequeseAudioData(out, frames, player.latencyMs());
        };
        EXPECT_TRUE(player.init(config));
        EXPECT_TRUE(player.start());
    }

    // One device request; its sound is appended to output. A stall holds the request back by
    // that many ms.
    void pump(int stallMs = 0)
    {
        nowMs += 10 + stallMs;
        std::vector<qint16> buffer(kPeriodFrames * 2, 0);
        const qsizetype before = positions.size();
        player.pump(buffer.data(), kPeriodFrames, latencyMs);
        output.insert(output.end(), buffer.begin(), buffer.end());
        requestPositions.push_back(positions.size() > before ? positions.last() : -1);
    }

    // Where the picture stands when a frame of the output is heard: the clock at its request,
    // moved on by the frame's place in the buffer and the device's latency; -1 when the request
    // played nothing.
    double pictureWhenHeard(double outputMs) const
    {
        const size_t request = size_t(outputMs * 48) / kPeriodFrames;
        if (request >= requestPositions.size() || requestPositions[request] < 0)
            return -1;
        return double(requestPositions[request]) + outputMs - double(request) * 10.0 + latencyMs;
    }

    PreviewPlayback::Hooks hooks()
    {
        PreviewPlayback::Hooks h;
        h.positionChanged = [this](qint64 t) { positions.append(t); };
        h.endReached = [this] { ++ends; };
        h.renderRequested = [this](qint64 s, qint64 t) { renders.append({s, t}); };
        h.seekVideo = [this](qint64 s) { videoSeeks.append(s); };
        return h;
    }

    std::atomic<qint64> nowMs{1000000};
    double latencyMs = 0; // the device's, as it reports it
    QList<qint64> positions;
    std::vector<qint64> requestPositions; // the clock's timeline position at each request
    QList<QPair<qint64, qint64>> renders;
    QList<qint64> videoSeeks;
    int ends = 0;
    std::vector<qint16> output;
    PreviewPlayback playback;
    AudioPlayer player;
};

// {0–10000 at 1}, {15000–25000 at 2}
QList<VideoClip> twoSlices()
{
    return {slice(0, 10000), slice(15000, 25000, 2.0)};
}

TEST(PreviewPlayback, SeekPlacesClockAndDecoders)
{
    Pumped p(editOf(twoSlices()));
    p.playback.seekToFrameByMs(12000);
    EXPECT_EQ(p.videoSeeks, QList<qint64>{19000});
    EXPECT_EQ(p.playback.timelinePosition(), 12000) << "clock 17000 reports timeline 12000";
    p.pump();
    EXPECT_TRUE(p.renders.isEmpty()) << "paused: the request does nothing";
    p.playback.togglePause();
    p.pump();
    ASSERT_EQ(p.renders.size(), 1);
    EXPECT_EQ(p.renders[0], qMakePair(qint64(19020), qint64(12010))) << "at speed 2, 2 source ms per ms";
    p.pump();
    EXPECT_EQ(p.renders[1], qMakePair(qint64(19040), qint64(12020)));
}

TEST(PreviewPlayback, GapIsJumpedInTheRequestThatEntersIt)
{
    CapturedMessages messages;
    Pumped p(editOf(twoSlices()));
    p.playback.seekToFrameByMs(9985);
    p.playback.togglePause();
    p.videoSeeks.clear();
    p.pump(); // 9985 -> 9995
    p.pump(); // 9995 -> 10005: enters the gap, plays 5 ms of the next slice at speed 2
    ASSERT_EQ(p.renders.size(), 2);
    EXPECT_EQ(p.renders[0], qMakePair(qint64(9995), qint64(9995)));
    EXPECT_EQ(p.renders[1], qMakePair(qint64(15010), qint64(10005)));
    EXPECT_EQ(p.videoSeeks, QList<qint64>{15010});
    EXPECT_EQ(messages.count(QtInfoMsg, QStringLiteral("jump gap clip from  10000 ms to  15000 ms")), 1);
    for (const auto& [source, timeline] : p.renders)
        EXPECT_FALSE(source >= 10000 && source < 15000) << "nothing of the cut part is drawn";
}

TEST(PreviewPlayback, EndPausesOnceAndResumeStartsAgain)
{
    CapturedMessages messages;
    // A leading gap: timeline 0 is source 3000.
    Pumped p(editOf({slice(3000, 4000)}));
    p.playback.seekToFrameByMs(975);
    p.playback.togglePause();
    for (int i = 0; i < 5; ++i)
        p.pump();
    EXPECT_EQ(p.ends, 1);
    EXPECT_TRUE(p.playback.isPause());
    EXPECT_TRUE(p.playback.reachedEnd());
    EXPECT_EQ(messages.count(QtInfoMsg, QStringLiteral("preview play to the end, pause playback")), 1);
    ASSERT_FALSE(p.renders.isEmpty());
    EXPECT_LT(p.renders.last().first, 4000) << "nothing after the last slice is drawn";
    // The request that passed the end left its buffer silent.
    EXPECT_TRUE(std::all_of(p.output.end() - kPeriodFrames * 2, p.output.end(), [](qint16 s) { return s == 0; }));

    p.videoSeeks.clear();
    p.playback.togglePause();
    EXPECT_EQ(p.videoSeeks, QList<qint64>{3000}) << "resume after the end starts at timeline 0";
    EXPECT_FALSE(p.playback.reachedEnd());
    p.pump();
    EXPECT_EQ(p.renders.last(), qMakePair(qint64(3010), qint64(10)));

    // A seek while ended: the resume goes on from there.
    for (int i = 0; i < 120; ++i)
        p.pump();
    ASSERT_TRUE(p.playback.reachedEnd());
    p.playback.seekToFrameByMs(500);
    EXPECT_FALSE(p.playback.reachedEnd());
    p.playback.togglePause();
    p.pump();
    EXPECT_EQ(p.renders.last(), qMakePair(qint64(3510), qint64(510)));
}

TEST(PreviewPlayback, PauseStopsTheClock)
{
    Pumped p(editOf(twoSlices()));
    p.playback.togglePause();
    p.pump();
    p.playback.togglePause();
    p.nowMs += 5000; // paused for five seconds
    p.pump();
    p.playback.togglePause();
    p.pump();
    EXPECT_EQ(p.renders.last(), qMakePair(qint64(20), qint64(20)));
    EXPECT_EQ(p.positions.last(), 20);
}

// With the fixture's sound: what the device plays is the source at the clock.
class PreviewPlaybackSound : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_project.create(m_dir.path()));
        ASSERT_TRUE(m_metadata.load(m_project.projectPath()));
    }

    std::unique_ptr<Pumped> start(bool muteSystem = false, bool muteMicrophone = false)
    {
        auto p = std::make_unique<Pumped>(
            editOf(EditSlices::slicesOf(m_project.options().slices), muteSystem, muteMicrophone));
        auto system = std::make_shared<AudioDecoder>();
        auto microphone = std::make_shared<AudioDecoder>();
        EXPECT_TRUE(system->init(m_metadata.audioPath()));
        EXPECT_TRUE(microphone->init(m_metadata.microphonePath()));
        system->start();
        microphone->start();
        m_sound = std::make_shared<PreviewSound>(system, microphone, 2, 48000, AV_SAMPLE_FMT_S16);
        p->playback.setSound(m_sound);
        return p;
    }

    // Pumps n periods at about four times real time, so the decoders keep ahead; the device
    // may stall once before one of them.
    static void play(Pumped& p, int periods, int stallBefore = -1, int stallMs = 0)
    {
        for (int i = 0; i < periods; ++i) {
            p.pump(i == stallBefore ? stallMs : 0);
            if (i % 4 == 0)
                QThread::msleep(10);
        }
    }

    static QList<double> onsets(const std::vector<qint16>& samples, size_t fromFrame = 0)
    {
        QList<float> floats;
        for (size_t i = fromFrame * 2; i < samples.size(); ++i)
            floats.append(float(samples[i]) / 32768.0f);
        return BarcodeProject::clickOnsetsMs(floats, 2, 48000);
    }

    QTemporaryDir m_dir;
    BarcodeProject m_project;
    RecordMetadata m_metadata;
    std::shared_ptr<PreviewSound> m_sound;
};

TEST_F(PreviewPlaybackSound, ClicksSoundAtTheirTimelineTimes)
{
    // Each kept click is heard while the picture shows its timeline time, within one period
    // (more in the slice at speed 2, where the stretcher hands sound over in batches of 32 ms
    // and blends them, which moves and smears an onset); none from the cuts. The device's
    // latency is made up for, and so is a stall of the device (here 50 ms, about 350 ms before
    // the click at 700).
    struct Case {
        double latencyMs;
        int stallBefore;
        int stallMs;
    };
    for (const Case& c : {Case{0, -1, 0}, Case{30, -1, 0}, Case{25, 30, 50}}) {
        SCOPED_TRACE(testing::Message() << "latency " << c.latencyMs << " ms, stall " << c.stallMs << " ms");
        auto p = start();
        p->latencyMs = c.latencyMs;
        p->playback.seekToFrameByMs(0);
        QThread::msleep(50);
        p->playback.togglePause();
        play(*p, 560, c.stallBefore, c.stallMs);
        EXPECT_EQ(p->ends, 1);
        const QList<double> heard = onsets(p->output);
        const QList<double> expected{300, 700, 1200, 1500 + 300, 1500 + 550, 2250 + 400, 2250 + 1000};
        ASSERT_EQ(heard.size(), expected.size()) << QDebug::toString(heard).toStdString();
        for (int i = 0; i < heard.size(); ++i) {
            const bool stretched = expected[i] > 1500 && expected[i] < 2250;
            EXPECT_NEAR(p->pictureWhenHeard(heard[i]), expected[i], stretched ? 25.0 : 10.0) << i;
        }
    }
}

TEST_F(PreviewPlaybackSound, SoundFollowsTheClockRightAfterSeeks)
{
    auto p = start();
    p->playback.togglePause();
    play(*p, 30);
    // Each request ends where the clock's next source position starts.
    for (qint64 target : {1000, 200, 2900, 600}) {
        p->playback.seekToFrameByMs(target);
        play(*p, 30);
        const qint64 source = p->renders.last().first;
        const qint64 next = m_sound->nextSystemSample();
        ASSERT_GE(next, 0);
        EXPECT_LE(std::abs(next - (source + 10) * 48), qint64(kPeriodFrames)) << target;
    }
    // A click 200 ms after a seek point sounds 200 ms after the seek.
    p->playback.seekToFrameByMs(1000);
    const size_t from = p->output.size() / 2;
    play(*p, 40);
    const QList<double> heard = onsets(p->output, from);
    ASSERT_FALSE(heard.isEmpty());
    EXPECT_NEAR(heard.first(), 200.0, 10.0);
}

TEST_F(PreviewPlaybackSound, MuteSwitchesChooseTheTracks)
{
    struct Case {
        bool muteSystem;
        bool muteMicrophone;
        QList<double> expected;
    };
    const QList<Case> cases{
        {true, false, {700}},
        {false, true, {300, 1200}},
        {true, true, {}},
    };
    for (const Case& c : cases) {
        auto p = start(c.muteSystem, c.muteMicrophone);
        p->playback.seekToFrameByMs(0);
        QThread::msleep(50);
        p->playback.togglePause();
        play(*p, 150);
        const QList<double> heard = onsets(p->output);
        ASSERT_EQ(heard.size(), c.expected.size());
        for (int i = 0; i < heard.size(); ++i)
            EXPECT_NEAR(heard[i], c.expected[i], 10.0);
        EXPECT_EQ(p->renders.size(), 150) << "muted, the clock still runs and frames are still asked for";
    }
}

} // namespace
