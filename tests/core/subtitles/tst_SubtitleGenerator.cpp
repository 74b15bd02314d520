// Subtitle generation end to end with the stand-in transcriber plug-in beside this program and
// the speech model served by a loopback HTTPS server that only this test trusts.
#include "CapturedMessages.h"
#include "LoopbackHttpsServer.h"
#include "MediaFixture.h"
#include "TestEnvironment.h"

#include "project/RecordMetadata.h"
#include "subtitles/SubtitleGenerator.h"
#include "subtitles/SubtitleListModel.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJSEngine>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Gen = SubtitleGenerator;

// A file that cannot be opened gives an empty array.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// The destructor closes the file, so the content is written when this returns. The folder has to
// exist already, which is why tests call mkpath() on the model folder first.
void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(content);
}

// The callbacks QML would pass, recording each call as "name:arguments".
class RunCallbacks
{
public:
    RunCallbacks()
    {
        // The functions from make() look this global up by name when they run. So clear() can put
        // a new array in its place, and callbacks made earlier record into that one.
        m_engine.evaluate("var calls = [];");
    }
    QJSValue make(const char* name)
    {
        // The arguments object has no join of its own, so slice first turns it into an array.
        // Calling the function made for "state" with 2 records "state:2".
        return m_engine.evaluate(QStringLiteral("(function() { calls.push('%1:' + Array.prototype.slice.call(arguments).join(',')); })")
                                     .arg(QLatin1String(name)));
    }
    void clear() { m_engine.evaluate("calls = [];"); }
    QStringList calls() const { return m_engine.globalObject().property("calls").toVariant().toStringList(); }
    QStringList callsOf(const QString& name) const
    {
        QStringList found;
        for (const QString& call : calls()) {
            // The colon keeps a name from matching a longer one that begins with it. Only the
            // arguments are returned, so "state:2" becomes "2".
            if (call.startsWith(name + ":"))
                found.append(call.mid(name.size() + 1));
        }
        return found;
    }

private:
    QJSEngine m_engine;
};

// Gives each test a project folder with a one-second microphone recording and a generator of its
// own, while the server is shared. A typical test serves or writes a scripted model, calls
// generate(), waits for the end, and compares the recorded callbacks and the files on disk.
class SubtitleGeneratorTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_certDir = new QTemporaryDir;
        // The server runs in the test's own thread, so it answers only while a wait processes
        // events.
        s_server = new LoopbackHttpsServer;
        ASSERT_TRUE(s_server->start(s_certDir->path()));
        // Only this process trusts the test certificate.
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        // defaultConfiguration() returns a copy, so the added certificate counts only once the
        // copy is set as the default. The generator's connections are made after that.
        configuration.addCaCertificate(s_server->certificate());
        QSslConfiguration::setDefaultConfiguration(configuration);
    }
    static void TearDownTestSuite()
    {
        delete s_server;
        delete s_certDir;
    }

    void SetUp() override
    {
        ASSERT_TRUE(m_metadata.initialize("project", m_root.path()));
        m_microphone = m_metadata.assetsDir() + "/microphone.m4a";
        ASSERT_TRUE(MediaFixture::makeAudio(m_microphone, 1.0));
        m_metadata.setMicrophonePath(m_microphone);
        ASSERT_TRUE(m_metadata.save());
        m_generator = std::make_unique<SubtitleGenerator>(&m_metadata);
        m_generator->setModelStoragePath(modelDir());
        // The test's name becomes part of the URL, for example /PlainHttpIsRefused/resolve/main/.
        // Answers and request counts on the shared server are stored by path, so this keeps one
        // test's apart from another's.
        m_generator->setModelRepositoryUrl(s_server->url("/" + QString(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "/resolve/main/").toString());
        // Short enough for the stalled download to fail well within the 20 s that its test waits.
        m_generator->setDownloadStallTimeout(2000);
    }

    QString modelDir() const { return m_root.path() + "/models"; }
    QString modelPath() const { return modelDir() + "/ggml-base.bin"; }
    QString outPath() const { return m_metadata.assetsDir() + "/out.srt"; }

    // Serves a model with this script and sets its checksum; returns the model bytes.
    QByteArray serveModel(const QByteArray& script, LoopbackHttpsServer::Response response = {})
    {
        // The padding makes the file large enough to be cut short or stalled partway. It forms a
        // line of its own that the transcriber matches to no command, provided the script ends
        // with a newline; otherwise it would run on into the last command.
        const QByteArray model = "FAKEMODEL\n" + script + QByteArray(200000, '#') + "\n";
        response.body = response.body.isEmpty() ? model : response.body;
        s_server->setResponse(QUrl(m_generator->getModelDownloadUrl(Gen::WhisperModel_Base)).path(), response);
        // The checksum is that of the proper model even when the response brings a body of its
        // own, so such a body has to match it to be accepted.
        m_generator->setModelSha256("ggml-base.bin", QCryptographicHash::hash(model, QCryptographicHash::Sha256).toHex());
        return model;
    }

    void generate(Gen::SubtitleAudioSource source = Gen::AudioSource_Microphone, const QString& language = "english")
    {
        // The five callbacks have the same type, so only their position tells them apart:
        // progress, success, failure, download, state.
        m_generator->doGenerate(language, Gen::WhisperModel_Base, source, m_callbacks.make("progress"),
                                m_callbacks.make("success"), m_callbacks.make("failure"),
                                m_callbacks.make("download"), m_callbacks.make("state"));
    }

    bool waitForEnd(int timeoutMs = 15000)
    {
        // Idle does not count as an end. After a cancel this goes on waiting until the run reports
        // a failure or the time is up.
        return TestEnvironment::waitFor([&] {
            const auto state = m_generator->subtitleState();
            return state == Gen::SubtitleState_Completed || state == Gen::SubtitleState_Failed;
        }, timeoutMs);
    }

    bool leftoverFiles() const
    {
        // Covers the two kinds of temporary file a run can make: the partial download beside the
        // model and the mixed sound in the assets folder.
        return QFile::exists(modelPath() + ".downloading")
            || !QDir(m_metadata.assetsDir()).entryList({"mixed_audio_*"}).isEmpty();
    }

    static QTemporaryDir* s_certDir;
    static LoopbackHttpsServer* s_server;
    // Members are destroyed in reverse order, so the folder outlives the generator and the
    // metadata, whose files lie in it. The generator likewise goes before the metadata whose
    // address it was given.
    QTemporaryDir m_root;
    RecordMetadata m_metadata;
    QString m_microphone;
    std::unique_ptr<SubtitleGenerator> m_generator;
    RunCallbacks m_callbacks;
};

QTemporaryDir* SubtitleGeneratorTest::s_certDir = nullptr;
LoopbackHttpsServer* SubtitleGeneratorTest::s_server = nullptr;

} // namespace

TEST_F(SubtitleGeneratorTest, DownloadsTranscribesWritesAndLoads)
{
    // The "echo" line turns the options passed to the transcriber into a cue, the two segments
    // give known times, and the delay yields progress reports. The second text ends in spaces to
    // show that they are trimmed.
    serveModel("lang en\necho\nseg 1000 2500 Hello there\nseg 2500 4000 second  \ndelay 100\n");
    QSignalSpy states(m_generator.get(), &Gen::subtitleStateChanged);
    QSignalSpy completed(m_generator.get(), &Gen::subtitleGenerationCompleted);
    QSignalSpy downloads(m_generator.get(), &Gen::modelDownloadProgress);
    generate();
    ASSERT_TRUE(waitForEnd());

    // The values are those of the state enum: 3 is downloading and 6 is completed. The second run
    // below finds the model on disk and so goes without 3.
    EXPECT_EQ(m_callbacks.callsOf("state"), QStringList({"2", "3", "4", "5", "6"}));
    EXPECT_EQ(states.size(), 5);
    EXPECT_EQ(m_callbacks.callsOf("success"), QStringList{outPath()});
    EXPECT_TRUE(m_callbacks.callsOf("failure").isEmpty());
    EXPECT_FALSE(m_callbacks.callsOf("download").isEmpty());
    // The last argument of the download callback is the percentage, so the final report must be of
    // a full download.
    EXPECT_TRUE(m_callbacks.callsOf("download").last().endsWith(",100"));
    EXPECT_FALSE(downloads.isEmpty());
    EXPECT_FALSE(m_callbacks.callsOf("progress").isEmpty());
    ASSERT_EQ(completed.size(), 1);
    EXPECT_TRUE(QFile::exists(modelPath()));
    EXPECT_FALSE(leftoverFiles());

    // The echo cue contains the thread count passed to the transcriber, which depends on the
    // machine, so the expected text is put together here.
    const QString threads = QString::number(QThread::idealThreadCount());
    EXPECT_EQ(readFile(outPath()),
              QString("1\n00:00:00,000 --> 00:00:00,500\nlanguage=english threads=%1 sound=microphone.m4a reserved=5000,42,1\n\n"
                      "2\n00:00:01,000 --> 00:00:02,500\nHello there\n\n"
                      "3\n00:00:02,500 --> 00:00:04,000\nsecond\n\n").arg(threads).toUtf8());
    SubtitleListModel* cues = m_generator->subtitleListModel();
    EXPECT_EQ(cues->count(), 3);
    // This comes from the script's "lang en" line and not from the word "english" given to
    // doGenerate().
    EXPECT_EQ(cues->language(), "en");
    EXPECT_EQ(cues->getSubtitleAt(1200), "Hello there");
    EXPECT_TRUE(m_generator->hasSubtitle());
    EXPECT_EQ(m_generator->subtitleFilePath(), outPath());

    // The project was saved with the subtitles switched on.
    RecordMetadata reloaded;
    // Loaded into a second object because m_metadata would show the change in memory even if it
    // had not been saved.
    ASSERT_TRUE(reloaded.load(m_metadata.metadataFilePath()));
    EXPECT_TRUE(reloaded.subtitle().enabled);
    EXPECT_EQ(reloaded.subtitle().srtPath, outPath());

    // A model on disk skips the download; a new generator loads the written file.
    m_callbacks.clear();
    generate();
    // The list was cleared before, so four entries mean that this second run has gone through all
    // its states.
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return m_callbacks.callsOf("state").size() == 4; }, 15000));
    EXPECT_EQ(m_callbacks.callsOf("state"), QStringList({"2", "4", "5", "6"}));
    // The constructor reads the subtitle file itself, so the cues are there without a run.
    SubtitleGenerator again(&m_metadata);
    EXPECT_EQ(again.subtitleListModel()->count(), 3);
}

// Serves a bad answer in each case and expects one failure, no model file and no partial file. The
// good model at the end goes through the same path and is accepted.
TEST_F(SubtitleGeneratorTest, RefusedDownloadsPutNothingInPlace)
{
    const QByteArray model = "FAKEMODEL\nseg 0 1000 x\n" + QByteArray(100000, '#');
    QByteArray corrupted = model;
    // Changes one byte in the padding and keeps the length, so the size gives nothing away and the
    // checksum has to catch it.
    corrupted[5000] = '!';
    // A response lists status, body, announced length, bytes sent and stall. The model has 100,023
    // bytes: "truncated" announces them all but sends 60,000, "announced short" sends them all but
    // announces 50,000, and "stalled" sends 1,000 and keeps the connection open.
    const struct {
        const char* name;
        LoopbackHttpsServer::Response response;
        const char* message;
    } cases[] = {
        {"corrupted", {200, corrupted}, "模型下载失败: 文件校验失败"},
        {"truncated", {200, model, -1, 60000}, "模型下载失败: "},
        {"announced short", {200, model, 50000}, "模型下载失败: "},
        {"missing on server", {404, "no"}, "模型下载失败: "},
        {"stalled", {200, model, -1, 1000, true}, "模型下载失败: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_callbacks.clear();
        serveModel("seg 0 1000 x\n" + QByteArray(100000 - 23, '#'));
        s_server->setResponse(QUrl(m_generator->getModelDownloadUrl(Gen::WhisperModel_Base)).path(), c.response);
        // Set to the good model's checksum in every case, so it is the answer that is wrong and
        // not the expectation.
        m_generator->setModelSha256("ggml-base.bin", QCryptographicHash::hash(model, QCryptographicHash::Sha256).toHex());
        generate();
        ASSERT_TRUE(waitForEnd(20000));
        // The run goes from downloading (3) straight to failed (7), so the transcriber is never
        // given the file.
        EXPECT_EQ(m_callbacks.callsOf("state"), QStringList({"2", "3", "7"}));
        ASSERT_EQ(m_callbacks.callsOf("failure").size(), 1);
        EXPECT_TRUE(m_callbacks.callsOf("failure").first().startsWith(QString::fromUtf8(c.message)))
            << qPrintable(m_callbacks.callsOf("failure").first());
        EXPECT_FALSE(QFile::exists(modelPath()));
        EXPECT_FALSE(leftoverFiles());
    }
    // The same server with the right bytes is accepted, which shows the checks were the cause.
    m_callbacks.clear();
    s_server->setResponse(QUrl(m_generator->getModelDownloadUrl(Gen::WhisperModel_Base)).path(), {200, model});
    generate();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(m_callbacks.callsOf("state").last(), "6");
    EXPECT_EQ(readFile(modelPath()), model);
}

TEST_F(SubtitleGeneratorTest, PlainHttpIsRefused)
{
    serveModel("seg 0 1000 x\n");
    // Only the scheme changes, while host, port and path stay those of the test server.
    m_generator->setModelRepositoryUrl(s_server->url("/x/").toString().replace("https:", "http:"));
    generate();
    ASSERT_TRUE(waitForEnd());
    ASSERT_EQ(m_callbacks.callsOf("failure").size(), 1);
    // A plain request to a TLS port would fail in any case, so the text is checked to see that the
    // scheme was the reason.
    EXPECT_TRUE(m_callbacks.callsOf("failure").first().contains("HTTPS"));
    EXPECT_FALSE(leftoverFiles());
}

TEST_F(SubtitleGeneratorTest, CancelWhileDownloading)
{
    const QByteArray model = serveModel("seg 0 1000 x\n");
    // Of the 200,024 bytes 50,000 are sent and then nothing more, which holds the run in the
    // downloading state until the test cancels it.
    s_server->setResponse(QUrl(m_generator->getModelDownloadUrl(Gen::WhisperModel_Base)).path(),
                          {200, model, -1, 50000, true});
    // Raised from 2 s so that the stall timeout does not end the download before the cancel does.
    m_generator->setDownloadStallTimeout(60000);
    generate();
    const QString served = QUrl(m_generator->getModelDownloadUrl(Gen::WhisperModel_Base)).path();
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return s_server->requestCount(served) == 1; }, 10000));
    // A condition that is never true makes this a plain wait of 300 ms with events processed, in
    // which the first bytes can reach the partial file.
    TestEnvironment::waitFor([] { return false; }, 300);
    EXPECT_EQ(m_generator->subtitleState(), Gen::SubtitleState_Downloading);
    EXPECT_TRUE(QFile::exists(modelPath() + ".downloading"));
    // Created only now, so it sees just the change to Idle. If the aborted transfer reported a
    // failure afterwards, the count would be two.
    QSignalSpy states(m_generator.get(), &Gen::subtitleStateChanged);
    m_generator->cancelSubtitleGeneration();
    EXPECT_EQ(m_generator->subtitleState(), Gen::SubtitleState_Idle);
    TestEnvironment::waitFor([] { return false; }, 500);
    EXPECT_EQ(states.size(), 1);
    // The change to Idle is announced by the signal but not by the state callback, and a cancelled
    // download does not count as a failure.
    EXPECT_EQ(m_callbacks.callsOf("state"), QStringList({"2", "3"}));
    EXPECT_TRUE(m_callbacks.callsOf("failure").isEmpty());
    EXPECT_FALSE(QFile::exists(modelPath()));
    EXPECT_FALSE(leftoverFiles());
}

TEST_F(SubtitleGeneratorTest, CancelWhileTranscribing)
{
    serveModel("seg 0 1000 x\ndelay 20000\n");
    generate();
    // The scripted delay reports progress about every 10 ms, so more than two reports mean that
    // the transcriber is at work.
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return m_callbacks.callsOf("progress").size() > 2; }, 15000));
    EXPECT_TRUE(m_generator->isSubtitleGenerating());
    m_generator->cancelSubtitleGeneration();
    EXPECT_EQ(m_generator->subtitleState(), Gen::SubtitleState_Idle);
    // Cancelling shows Idle at once, but the transcriber's thread still has to stop, and its
    // failure signal then moves the state to failed. The 5 s allowed are far less than the
    // scripted 20 s, so the delay must have been cut short.
    ASSERT_TRUE(waitForEnd(5000));
    EXPECT_EQ(m_callbacks.callsOf("state"), QStringList({"2", "3", "4", "5", "7"}));
    EXPECT_EQ(m_callbacks.callsOf("failure"), QStringList{"转录已取消"});
    EXPECT_FALSE(QFile::exists(outPath()));
    EXPECT_FALSE(m_generator->isSubtitleGenerating());
}

TEST_F(SubtitleGeneratorTest, NoSpeechClearsEarlierCues)
{
    writeFile(outPath(), "1\n00:00:00,000 --> 00:00:01,000\nold cue\n\n");
    // The subtitle file is read when a generator is constructed, so the one from SetUp() is
    // replaced now that the old cue is on disk. The new one needs the model folder again, but no
    // server settings, because the model is not downloaded.
    m_generator = std::make_unique<SubtitleGenerator>(&m_metadata);
    m_generator->setModelStoragePath(modelDir());
    ASSERT_EQ(m_generator->subtitleListModel()->count(), 1);
    QDir().mkpath(modelDir());
    // The text of this segment is nothing but spaces, so it gives no cue.
    writeFile(modelPath(), "FAKEMODEL\nseg 0 500   \n");
    generate();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(m_callbacks.callsOf("state").last(), "6");
    EXPECT_EQ(m_generator->subtitleListModel()->count(), 0);
    EXPECT_EQ(m_generator->subtitleListModel()->getSubtitleAt(200), QString());
    // The old cue must be gone from the file as well, or the next generator would load it again.
    EXPECT_EQ(readFile(outPath()), QByteArray());
}

TEST_F(SubtitleGeneratorTest, MixedSoundIsMadeAndRemoved)
{
    const QString system = m_metadata.assetsDir() + "/system.m4a";
    ASSERT_TRUE(MediaFixture::makeAudio(system, 1.5, 660));
    m_metadata.setAudioPath(system);
    QDir().mkpath(modelDir());
    writeFile(modelPath(), "FAKEMODEL\necho\n");
    generate(Gen::AudioSource_Mixed, "auto");
    ASSERT_TRUE(waitForEnd());
    // Mixing (1) comes before the usual states, and 3 is absent because the model is already on
    // disk.
    EXPECT_EQ(m_callbacks.callsOf("state"), QStringList({"1", "2", "4", "5", "6"}));
    // The echo cue names the sound file the transcriber was given. That shows the mixed file was
    // used, although it has been removed by now.
    const QString cue = m_generator->subtitleListModel()->getSubtitleAt(0);
    EXPECT_TRUE(cue.contains(QRegularExpression("sound=mixed_audio_[0-9a-f]{8}\\.wav"))) << qPrintable(cue);
    EXPECT_TRUE(cue.startsWith("language=auto "));
    EXPECT_FALSE(leftoverFiles());
}

TEST_F(SubtitleGeneratorTest, SoundChoiceAndEarlyFailures)
{
    QDir().mkpath(modelDir());
    writeFile(modelPath(), "FAKEMODEL\nseg 0 500 x\n");
    // No system recording: only onFailure, no state change.
    generate(Gen::AudioSource_System);
    // This compares the calls of all callbacks together, so a single state call would make it
    // fail.
    EXPECT_EQ(m_callbacks.calls(), QStringList{"failure:系统音频不可用，无法生成字幕"});
    EXPECT_EQ(m_generator->subtitleState(), Gen::SubtitleState_Idle);
    // The mixed source with the microphone alone uses it as it is.
    const Gen::SoundChoice choice = m_generator->prepareAudioForSubtitle(Gen::AudioSource_Mixed);
    EXPECT_EQ(choice.path, m_microphone);
    EXPECT_FALSE(choice.needsMix);

    m_callbacks.clear();
    writeFile(modelPath(), "not a model");
    generate();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(m_callbacks.callsOf("failure"), QStringList{"无法加载 Whisper 模型: " + modelPath()});

    m_callbacks.clear();
    // Here the model loads, and the failure text comes from the script's "fail" line. It must
    // reach the callback unchanged.
    writeFile(modelPath(), "FAKEMODEL\nfail 识别出错\n");
    generate();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(m_callbacks.callsOf("failure"), QStringList{"识别出错"});
    EXPECT_EQ(m_callbacks.callsOf("state").last(), "7");
}

TEST_F(SubtitleGeneratorTest, SoundOutsideTheProjectFolderIsRefused)
{
    QDir().mkpath(modelDir());
    writeFile(modelPath(), "FAKEMODEL\necho\n");
    // A file of the user's elsewhere, named directly or through a link inside the project.
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.filePath("private.m4a");
    ASSERT_TRUE(MediaFixture::makeAudio(outside, 0.5));
    const QString linked = m_metadata.assetsDir() + "/linked.m4a";
    // The link's own path lies in the assets folder, so the sound is seen to be outside only when
    // the link is resolved.
    ASSERT_TRUE(QFile::link(outside, linked));
    const struct {
        const char* name;
        QString microphone;
        QString system;
        Gen::SubtitleAudioSource source;
    } cases[] = {
        {"named directly", outside, {}, Gen::AudioSource_Microphone},
        {"through a link", linked, {}, Gen::AudioSource_Microphone},
        {"one of a mix", m_microphone, outside, Gen::AudioSource_Mixed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_callbacks.clear();
        m_metadata.setMicrophonePath(c.microphone);
        m_metadata.setAudioPath(c.system);
        CapturedMessages messages;
        generate(c.source);
        ASSERT_TRUE(waitForEnd());
        EXPECT_EQ(m_callbacks.callsOf("state").last(), "7");
        // The file at fault is the system sound if the case has one, and otherwise the microphone.
        // For the link, the message gives the path of the link and not its target.
        const QString path = c.system.isEmpty() ? c.microphone : c.system;
        EXPECT_EQ(m_callbacks.callsOf("failure"), QStringList{"音频文件不在项目文件夹内，无法生成字幕: " + path});
        EXPECT_EQ(messages.count(QtWarningMsg, "字幕音频不在项目文件夹内: " + path), 1);
        EXPECT_FALSE(QFile::exists(outPath()));
        // For the mix, one file outside the folder is enough for refusal, and no mixed sound may
        // be left behind.
        EXPECT_FALSE(leftoverFiles());
    }
}

TEST_F(SubtitleGeneratorTest, PropertiesAndPosition)
{
    EXPECT_EQ(m_generator->optionLanguages().size(), 101);
    EXPECT_EQ(m_generator->optionLanguages().first(), "auto");
    EXPECT_EQ(m_generator->optionLanguages().last(), "cantonese");
    EXPECT_TRUE(m_generator->canGenerateSubtitle());
    EXPECT_TRUE(m_generator->subtitleFeatureAvailable());
    EXPECT_FALSE(m_generator->hasSubtitle());
    EXPECT_TRUE(m_generator->isTranscriberAvailable());

    // Without metadata the generator still gives the model names and addresses, here with its
    // default folder and repository.
    SubtitleGenerator defaults(nullptr);
    EXPECT_TRUE(defaults.getModelFilePath(Gen::WhisperModel_Medium).endsWith("/models/ggml-medium.bin"));
    EXPECT_EQ(defaults.getModelDownloadUrl(Gen::WhisperModel_Small),
              "https://huggingface.co/ggerganov/whisper.cpp/resolve/main/ggml-small.bin");
    // 9 is not a model type, and an unknown value falls back to the base model.
    EXPECT_EQ(defaults.getModelFileName(Gen::WhisperModelType(9)), "ggml-base.bin");

    // A transfer of unknown length reports 0 percent and is still passed on.
    QSignalSpy progress(m_generator.get(), &Gen::modelDownloadProgress);
    m_generator->onModelDownloadProgress(1000, -1);
    m_generator->onModelDownloadProgress(250, 1000);
    ASSERT_EQ(progress.size(), 2);
    // The third argument of the signal is the percentage. The second call has 250 of 1000 bytes,
    // which makes 25.
    EXPECT_FLOAT_EQ(progress.at(0).at(2).toFloat(), 0.0f);
    EXPECT_FLOAT_EQ(progress.at(1).at(2).toFloat(), 25.0f);

    QSignalSpy moved(m_generator.get(), &Gen::subtitlePositionChanged);
    SubtitleMetadata subtitle = m_metadata.subtitle();
    // subtitle is a copy, so the new position counts only after setSubtitle().
    subtitle.position.y = 0.03f;
    m_metadata.setSubtitle(subtitle);
    m_generator->adjustSubtitleVerticalPosition(true);
    // The move starts so near the edge that it must end at 0. The second one goes from 0.98 to 1.0
    // in the same way.
    EXPECT_FLOAT_EQ(m_metadata.subtitle().position.y, 0.0f);
    subtitle.position.y = 0.98f;
    m_metadata.setSubtitle(subtitle);
    m_generator->adjustSubtitleVerticalPosition(false);
    EXPECT_FLOAT_EQ(m_metadata.subtitle().position.y, 1.0f);
    EXPECT_EQ(moved.size(), 2);
    RecordMetadata reloaded;
    ASSERT_TRUE(reloaded.load(m_metadata.metadataFilePath()));
    EXPECT_FLOAT_EQ(reloaded.subtitle().position.y, 1.0f);
}

TEST_F(SubtitleGeneratorTest, MixingRunsInTheBackgroundAndCancels)
{
    // Long recordings, so that the mix is still running when it is cancelled.
    const QString system = m_metadata.assetsDir() + "/system.wav";
    const QString microphone = m_metadata.assetsDir() + "/long_microphone.wav";
    for (const QString& path : {system, microphone}) {
        // Half an hour of sound in each file, at a low sample rate to keep the files small.
        ASSERT_EQ(TestEnvironment::run("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                                  "sine=frequency=300:sample_rate=8000:duration=1800", path}),
                  0);
    }
    m_metadata.setAudioPath(system);
    m_metadata.setMicrophonePath(microphone);
    QDir().mkpath(modelDir());
    writeFile(modelPath(), "FAKEMODEL\nseg 0 500 x\n");
    QSignalSpy states(m_generator.get(), &Gen::subtitleStateChanged);
    generate(Gen::AudioSource_Mixed);
    // doGenerate returned while the mix goes on elsewhere.
    EXPECT_EQ(m_generator->subtitleState(), Gen::SubtitleState_Mixing);
    EXPECT_EQ(m_callbacks.callsOf("state"), QStringList{"1"});
    // Events are processed for 200 ms to show that the mix does not finish or fail by itself in
    // that time.
    TestEnvironment::waitFor([] { return false; }, 200);
    EXPECT_EQ(m_generator->subtitleState(), Gen::SubtitleState_Mixing);
    m_generator->cancelSubtitleGeneration();
    EXPECT_EQ(m_generator->subtitleState(), Gen::SubtitleState_Idle);
    TestEnvironment::waitFor([] { return false; }, 300);
    // The two changes are to Mixing and to Idle. The wait before this gives a late result from the
    // background the chance to show up as a third.
    EXPECT_EQ(states.size(), 2);
    EXPECT_EQ(m_callbacks.callsOf("state"), QStringList{"1"});
    EXPECT_TRUE(m_callbacks.callsOf("failure").isEmpty());
    // The unfinished mix must be gone too, not only one that was completed.
    EXPECT_FALSE(leftoverFiles());
}

TEST_F(SubtitleGeneratorTest, MixedSoundIsRemovedWhenTheRunFailsEarly)
{
    const QString system = m_metadata.assetsDir() + "/system.m4a";
    ASSERT_TRUE(MediaFixture::makeAudio(system, 1.0, 660));
    m_metadata.setAudioPath(system);
    QDir().mkpath(modelDir());
    // The mix succeeds first and loading the model fails after it, so the mixed file exists when
    // the run breaks off.
    writeFile(modelPath(), "not a model");
    generate(Gen::AudioSource_Mixed);
    ASSERT_TRUE(waitForEnd());
    // State 5 is missing because the run ends before any transcription, so the mixed sound has to
    // be removed on this path as well.
    EXPECT_EQ(m_callbacks.callsOf("state"), QStringList({"1", "2", "4", "7"}));
    EXPECT_EQ(m_callbacks.callsOf("failure"), QStringList{"无法加载 Whisper 模型: " + modelPath()});
    EXPECT_FALSE(leftoverFiles());
}

TEST_F(SubtitleGeneratorTest, ScriptCallsWithArgumentsLeftOut)
{
    QDir().mkpath(modelDir());
    writeFile(modelPath(), "FAKEMODEL\necho\n");
    QJSEngine engine;
    engine.globalObject().setProperty("generator", engine.newQObject(m_generator.get()));
    // newQObject() would otherwise let the engine own an object without a parent and delete it,
    // although the fixture's unique_ptr deletes it too.
    QJSEngine::setObjectOwnership(m_generator.get(), QJSEngine::CppOwnership);
    EXPECT_EQ(engine.evaluate("generator.optionLanguages.length").toInt(), 101);
    // A generator that has not run yet is in the Idle state, which has the value 0.
    EXPECT_EQ(engine.evaluate("generator.subtitleState").toInt(), 0);
    EXPECT_TRUE(engine.evaluate("generator.canGenerateSubtitle").toBool());

    // No arguments: "auto", the base model, the microphone, no callbacks.
    const QJSValue called = engine.evaluate("generator.doGenerate()");
    ASSERT_FALSE(called.isError()) << qPrintable(called.toString());
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(engine.evaluate("generator.subtitleState").toInt(), 6);
    EXPECT_TRUE(m_generator->subtitleListModel()->getSubtitleAt(0).startsWith("language=auto "));
    EXPECT_TRUE(m_generator->subtitleListModel()->getSubtitleAt(0).contains("sound=microphone.m4a"));

    // Some callbacks, the rest left out.
    engine.evaluate("var states = []; var done = '';");
    // The undefined values stand in the places of the progress, failure and download callbacks.
    // Only success and state are given, and the run must do without the others.
    const QJSValue again = engine.evaluate(
        "generator.doGenerate('german', 0, 0, undefined, function(path) { done = path; }, undefined, undefined,"
        " function(state) { states.push(state); })");
    ASSERT_FALSE(again.isError()) << qPrintable(again.toString());
    // The state still stems from the first run when the script makes this call, so the wait is for
    // the path that the success callback stores.
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return !engine.evaluate("done").toString().isEmpty(); }, 15000));
    EXPECT_EQ(engine.evaluate("done").toString(), outPath());
    EXPECT_EQ(engine.evaluate("states.join(',')").toString(), "2,4,5,6");
    EXPECT_TRUE(m_generator->subtitleListModel()->getSubtitleAt(0).startsWith("language=german "));
}
