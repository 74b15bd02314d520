// The transcriber plug-in as the core library meets it: the shared library loaded by path,
// its four entry points, the transcriber reached by meta-object names, records crossing the
// boundary through the plug-in's own metatypes and queued calls, and real recognition runs
// with a tiny generated model over speech made by espeak-ng.
#include "MediaFixture.h"
#include "MediaProbe.h"
#include "TestEnvironment.h"
#include "TinyWhisperModel.h"

#include "TranscribeConfig.h"
#include "TranscribeStatus.h"
#include "TranscriberPluginApi.h"
#include "TranscriptResult.h"
#include "TranscriptSegment.h"

#include <QDataStream>
#include <QElapsedTimer>
#include <QFile>
#include <QLibrary>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <tuple>

namespace {

const QString kSpeech = QStringLiteral(
    "Hello, this is a short test of the speech transcriber. It records the screen and turns spoken "
    "words into subtitles.");

// The library and its four entry points, found by name at run time and not linked. Destroying the
// QLibrary does not unload the library, so its code and the metatypes it registered stay valid
// after this object is gone.
struct Plugin {
    QLibrary library{QStringLiteral(KORVANTA_TRANSCRIBER_PLUGIN)};
    CreateTranscriberPluginFunction create = nullptr;
    DestroyTranscriberPluginFunction destroy = nullptr;
    GetTranscriberPluginVersionFunction version = nullptr;
    GetTranscriberFromPluginFunction transcriber = nullptr;

    bool load()
    {
        if (!library.load())
            return false;
        // resolve gives a null pointer for a name the library does not export. The casts are
        // unchecked: the function types must match what the library really defines, or the calls
        // go wrong without any compiler message.
        create = reinterpret_cast<CreateTranscriberPluginFunction>(library.resolve("createTranscriberPlugin"));
        destroy = reinterpret_cast<DestroyTranscriberPluginFunction>(library.resolve("destroyTranscriberPlugin"));
        version = reinterpret_cast<GetTranscriberPluginVersionFunction>(library.resolve("getTranscriberPluginVersion"));
        transcriber = reinterpret_cast<GetTranscriberFromPluginFunction>(library.resolve("getTranscriberFromPlugin"));
        // The library counts as loaded only with all four functions, so the tests can call them
        // without checking again.
        return create && destroy && version && transcriber;
    }
};

// Everything the transcriber announces. The direct side sees the signals on the thread that
// emits them, in their true order; the queued side sees the copies the GUI thread receives.
class Recorder : public QObject {
    Q_OBJECT
public:
    // These getters return copies taken under the lock, because with a direct connection the slots
    // write from the transcriber's worker while the test reads.
    QStringList events() const { QMutexLocker lock(&m_mutex); return m_events; }
    QList<TranscriptSegment> segments() const { QMutexLocker lock(&m_mutex); return m_segments; }
    QList<TranscriptResult> results() const { QMutexLocker lock(&m_mutex); return m_results; }
    QStringList failures() const { QMutexLocker lock(&m_mutex); return m_failures; }
    QList<TranscribeStatus> statuses() const { QMutexLocker lock(&m_mutex); return m_statuses; }
    QList<float> progress() const { QMutexLocker lock(&m_mutex); return m_progress; }
    bool sawForeignThread() const { QMutexLocker lock(&m_mutex); return m_foreignThread; }
    // A run ends in either a result or a failure, and a refused request counts as an end too. Both
    // lists are read under one lock, so the sum is consistent.
    int finished() const { QMutexLocker lock(&m_mutex); return m_results.size() + m_failures.size(); }

    // The transcriber is known here as a plain QObject, so signals are connected by their text;
    // the type names must match the meta-object's spelling exactly. The connection type decides
    // where the slots run: on the emitting thread, or on this object's thread through its event
    // loop.
    void attach(QObject* transcriber, Qt::ConnectionType type)
    {
        connect(transcriber, SIGNAL(statusChanged(TranscribeStatus)), this, SLOT(onStatus(TranscribeStatus)), type);
        connect(transcriber, SIGNAL(progressChanged(float)), this, SLOT(onProgress(float)), type);
        connect(transcriber, SIGNAL(modelLoadedChanged(bool)), this, SLOT(onModelLoadedChanged(bool)), type);
        connect(transcriber, SIGNAL(modelLoaded(bool,QString)), this, SLOT(onModelLoaded(bool,QString)), type);
        connect(transcriber, SIGNAL(segmentReady(TranscriptSegment)), this, SLOT(onSegment(TranscriptSegment)), type);
        connect(transcriber, SIGNAL(transcriptionCompleted(TranscriptResult)), this,
                SLOT(onCompleted(TranscriptResult)), type);
        connect(transcriber, SIGNAL(transcriptionFailed(QString)), this, SLOT(onFailed(QString)), type);
    }
    // The note of a foreign thread is not reset here: it covers the recorder's whole life,
    // including events before the last clear.
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_events.clear(); m_segments.clear(); m_results.clear(); m_failures.clear(); m_statuses.clear();
        m_progress.clear();
    }

public slots:
    // Statuses are noted by number, so an expected list says "status 2" for Status_Transcribing
    // and "status 3" for Status_Completed.
    void onStatus(TranscribeStatus status) { add(QStringLiteral("status %1").arg(int(status)), [&] { m_statuses.append(status); }); }
    void onProgress(float progress) { add(QStringLiteral("progress"), [&] { m_progress.append(progress); }); }
    void onModelLoadedChanged(bool loaded) { add(QStringLiteral("loadedChanged %1").arg(loaded), [] {}); }
    // With an empty error text the entry ends in a blank, which is why the tests look for "loaded
    // 1 " with the blank included.
    void onModelLoaded(bool success, const QString& error) { add(QStringLiteral("loaded %1 %2").arg(success).arg(error), [] {}); }
    void onSegment(const TranscriptSegment& segment) { add(QStringLiteral("segment"), [&] { m_segments.append(segment); }); }
    void onCompleted(const TranscriptResult& result) { add(QStringLiteral("completed"), [&] { m_results.append(result); }); }
    void onFailed(const QString& error) { add(QStringLiteral("failed ") + error, [&] { m_failures.append(error); }); }

private:
    template<typename Store>
    void add(const QString& event, Store store)
    {
        // The event and its value are stored under one lock, so a reader never sees one without
        // the other. The lock is not recursive: a store function that called one of the getters
        // would wait for itself for ever.
        QMutexLocker lock(&m_mutex);
        // thread() is the thread the recorder lives on, here the test's. Slots run through the
        // queue are already on it, so the note can be set only by direct calls from elsewhere.
        if (QThread::currentThread() != thread())
            m_foreignThread = true;
        // Progress steps collapse into one entry, so orders compare simply.
        if (!(event == QLatin1String("progress") && !m_events.isEmpty() && m_events.last() == event))
            m_events.append(event);
        store();
    }

    // Mutable, because the const getters lock it too.
    mutable QMutex m_mutex;
    QStringList m_events;
    QList<TranscriptSegment> m_segments;
    QList<TranscriptResult> m_results;
    QStringList m_failures;
    QList<TranscribeStatus> m_statuses;
    QList<float> m_progress;
    bool m_foreignThread = false;
};

// One recogniser thread: a model this small gains nothing from more, and loses much on a busy machine.
TranscribeConfig singleThread()
{
    TranscribeConfig config;
    config.threadCount = 1;
    return config;
}

// Each field differs from its default, so a field that is lost in a copy or falls back to the
// default shows up. The language and the thread count are also usable values, since a real run
// takes this record.
TranscribeConfig unusualConfig()
{
    TranscribeConfig config;
    config.reservedText = QStringLiteral("kept ✓");
    config.language = QStringLiteral("en");
    config.reservedFlag1 = true;
    config.threadCount = 1;
    config.reservedInt1 = -7;
    config.reservedInt2 = 123456;
    config.reservedFloat = 3.5f;
    config.reservedFlag2 = false;
    return config;
}

// Fields are compared one by one, so a failure names the one that differs. The floating-point
// values are compared exactly: a copy must not change them at all.
void expectSame(const TranscribeConfig& a, const TranscribeConfig& b)
{
    EXPECT_EQ(a.reservedText, b.reservedText);
    EXPECT_EQ(a.language, b.language);
    EXPECT_EQ(a.reservedFlag1, b.reservedFlag1);
    EXPECT_EQ(a.threadCount, b.threadCount);
    EXPECT_EQ(a.reservedInt1, b.reservedInt1);
    EXPECT_EQ(a.reservedInt2, b.reservedInt2);
    EXPECT_EQ(a.reservedFloat, b.reservedFloat);
    EXPECT_EQ(a.reservedFlag2, b.reservedFlag2);
}

void expectSame(const TranscriptSegment& a, const TranscriptSegment& b)
{
    EXPECT_EQ(a.startMs, b.startMs);
    EXPECT_EQ(a.endMs, b.endMs);
    EXPECT_EQ(a.text, b.text);
    EXPECT_EQ(a.confidence, b.confidence);
}

void expectSame(const TranscriptResult& a, const TranscriptResult& b)
{
    // Stops this function before the loop could index past the shorter list. It does not stop the
    // test that called it.
    ASSERT_EQ(a.segments.size(), b.segments.size());
    for (qsizetype i = 0; i < a.segments.size(); ++i)
        expectSame(a.segments[i], b.segments[i]);
    EXPECT_EQ(a.language, b.language);
    EXPECT_EQ(a.fullText, b.fullText);
    EXPECT_EQ(a.durationMs, b.durationMs);
    EXPECT_EQ(a.success, b.success);
    EXPECT_EQ(a.errorMessage, b.errorMessage);
}

class TranscriberPluginTest : public ::testing::Test {
protected:
    // The library, the model and the two recordings are prepared once for all tests of the suite,
    // as making them takes time. The && chain stops at the first step that fails, and the outcome
    // is kept for SetUp to check.
    static void SetUpTestSuite()
    {
        s_plugin = new Plugin;
        s_files = new QTemporaryDir;
        s_modelPath = s_files->filePath(QStringLiteral("ggml-tiny-test.bin"));
        s_speechPath = s_files->filePath(QStringLiteral("speech.wav"));
        s_longSpeechPath = s_files->filePath(QStringLiteral("long-speech.wav"));
        s_ready = s_plugin->load() && TinyWhisperModel::write(s_modelPath)
            && MediaFixture::makeSpeech(s_speechPath, kSpeech)
            && MediaFixture::makeSpeech(s_longSpeechPath, kSpeech, 120.0);
    }
    static void TearDownTestSuite()
    {
        delete s_files;
        delete s_plugin; // the library stays loaded, as in the program
    }

    // Each test gets a transcriber of its own from the shared library, with no model loaded. The
    // library's error string is printed if the preparation failed; it explains a failed load, not
    // a failed recording.
    void SetUp() override
    {
        ASSERT_TRUE(s_ready) << qPrintable(s_plugin->library.errorString());
        m_handle = s_plugin->create();
        ASSERT_NE(m_handle, nullptr);
        m_transcriber = s_plugin->transcriber(m_handle);
        ASSERT_NE(m_transcriber, nullptr);
        // Both recorders listen from the start. Signals sent from a worker reach m_direct at once
        // on that worker, but m_queued only when the test's thread runs its event loop. Signals
        // sent on the test's own thread reach both directly.
        m_direct.attach(m_transcriber, Qt::DirectConnection);
        m_queued.attach(m_transcriber, Qt::AutoConnection);
    }
    // Destroying the transcriber may still send signals. The recorders are members of the fixture
    // and outlive this call, so they can take them. The handle is null when a test has already
    // destroyed it.
    void TearDown() override
    {
        if (m_handle)
            s_plugin->destroy(m_handle);
    }

    // Called by name, as a caller without the class would have to. A return value can be had only
    // from a direct call. If the method is missing, the check fails and false is returned.
    bool loadModel(const QString& path)
    {
        bool loaded = false;
        EXPECT_TRUE(QMetaObject::invokeMethod(m_transcriber, "loadModel", Qt::DirectConnection,
                                              Q_RETURN_ARG(bool, loaded), Q_ARG(QString, path)));
        return loaded;
    }
    bool isModelLoaded()
    {
        bool loaded = false;
        EXPECT_TRUE(QMetaObject::invokeMethod(m_transcriber, "isModelLoaded", Qt::DirectConnection,
                                              Q_RETURN_ARG(bool, loaded)));
        return loaded;
    }
    QString currentModelPath()
    {
        QString path;
        EXPECT_TRUE(QMetaObject::invokeMethod(m_transcriber, "currentModelPath", Qt::DirectConnection,
                                              Q_RETURN_ARG(QString, path)));
        return path;
    }
    // As the core library starts a run: queued, both arguments copied through their metatypes.
    void transcribeQueued(const QString& path, const TranscribeConfig& config)
    {
        ASSERT_TRUE(QMetaObject::invokeMethod(m_transcriber, "transcribeAsync", Qt::QueuedConnection,
                                              Q_ARG(QString, path), Q_ARG(TranscribeConfig, config)));
    }
    // Runs the call on the test's thread before returning, so a refusal is already recorded when
    // it returns, while an accepted run goes on in the worker.
    void transcribeDirect(const QString& path, const TranscribeConfig& config = singleThread())
    {
        ASSERT_TRUE(QMetaObject::invokeMethod(m_transcriber, "transcribeAsync", Qt::DirectConnection,
                                              Q_ARG(QString, path), Q_ARG(TranscribeConfig, config)));
    }
    // Direct, so the request to stop takes effect at once instead of waiting for the event loop.
    void cancel() { ASSERT_TRUE(QMetaObject::invokeMethod(m_transcriber, "cancel", Qt::DirectConnection)); }
    TranscribeStatus status() const { return m_transcriber->property("status").value<TranscribeStatus>(); }
    // Counts the ends m_queued has received since it was last cleared, failures and refusals
    // included. The count comes through the queue, so by then all earlier signals of that run have
    // arrived as well.
    bool waitForEnd(int runs = 1, int timeoutMs = 60000)
    {
        return TestEnvironment::waitFor([&] { return m_queued.finished() >= runs; }, timeoutMs);
    }

    static inline Plugin* s_plugin = nullptr;
    static inline QTemporaryDir* s_files = nullptr;
    static inline QString s_modelPath;
    static inline QString s_speechPath;
    static inline QString s_longSpeechPath;
    static inline bool s_ready = false;

    // The handle is the plug-in's own and opaque to the test; the transcriber reached through it
    // is valid only until the handle is destroyed.
    void* m_handle = nullptr;
    QObject* m_transcriber = nullptr;
    Recorder m_direct;
    Recorder m_queued;
};

TEST_F(TranscriberPluginTest, EntryPointsHandOutOneTranscriberAndTolerateNullHandles)
{
    // A null handle gives a null transcriber, and destroying one does nothing.
    EXPECT_STREQ(s_plugin->version(), "1.0.0");
    EXPECT_EQ(s_plugin->transcriber(nullptr), nullptr);
    s_plugin->destroy(nullptr);
    EXPECT_STREQ(m_transcriber->metaObject()->className(), "WhisperTranscriber");
    EXPECT_EQ(m_transcriber->parent(), nullptr);
    // Living on the test's thread means that queued calls to it run in the test's event loop.
    EXPECT_EQ(m_transcriber->thread(), QThread::currentThread());
    // Asking again gives the same object, not a second transcriber.
    EXPECT_EQ(s_plugin->transcriber(m_handle), m_transcriber);
}

TEST_F(TranscriberPluginTest, MetaObjectOffersSignalsAndInvokablesInTheirOrder)
{
    struct Entry {
        const char* signature;
        QMetaMethod::MethodType type;
        const char* returns;
    };
    // The order is part of the check: signals come first, then the invokable methods as declared.
    // The entry of transcribeAsync with the path alone is what Qt adds for a default argument, and
    // it directly follows the full form.
    const Entry expected[] = {
        {"statusChanged(TranscribeStatus)", QMetaMethod::Signal, "void"},
        {"progressChanged(float)", QMetaMethod::Signal, "void"},
        {"modelLoadedChanged(bool)", QMetaMethod::Signal, "void"},
        {"modelLoaded(bool,QString)", QMetaMethod::Signal, "void"},
        {"transcriptionCompleted(TranscriptResult)", QMetaMethod::Signal, "void"},
        {"transcriptionFailed(QString)", QMetaMethod::Signal, "void"},
        {"segmentReady(TranscriptSegment)", QMetaMethod::Signal, "void"},
        {"loadModel(QString)", QMetaMethod::Method, "bool"},
        {"loadModelAsync(QString)", QMetaMethod::Method, "void"},
        {"unloadModel()", QMetaMethod::Method, "void"},
        {"isModelLoaded()", QMetaMethod::Method, "bool"},
        {"currentModelPath()", QMetaMethod::Method, "QString"},
        {"transcribeAsync(QString,TranscribeConfig)", QMetaMethod::Method, "void"},
        {"transcribeAsync(QString)", QMetaMethod::Method, "void"},
        {"cancel()", QMetaMethod::Method, "void"},
    };
    const QMetaObject* meta = m_transcriber->metaObject();
    // methodOffset skips what QObject itself brings, so the count covers this class alone. An
    // added method fails the test just as a missing one does.
    ASSERT_EQ(meta->methodCount() - meta->methodOffset(), int(std::size(expected)));
    for (int i = 0; i < int(std::size(expected)); ++i) {
        const QMetaMethod method = meta->method(meta->methodOffset() + i);
        EXPECT_EQ(method.methodSignature(), QByteArray(expected[i].signature)) << i;
        EXPECT_EQ(method.methodType(), expected[i].type) << i;
        EXPECT_STREQ(method.typeName(), expected[i].returns) << i;
    }

    const struct {
        const char* name;
        const char* type;
        const char* notify;
    } properties[] = {{"status", "TranscribeStatus", "statusChanged"},
                      {"progress", "float", "progressChanged"},
                      {"isModelLoaded", "bool", "modelLoadedChanged"}};
    for (const auto& expectedProperty : properties) {
        // An unknown name gives index -1 and an invalid property, which the next check catches.
        // The properties are read-only and announce changes through the named signals.
        const QMetaProperty property = meta->property(meta->indexOfProperty(expectedProperty.name));
        ASSERT_TRUE(property.isValid()) << expectedProperty.name;
        EXPECT_STREQ(property.typeName(), expectedProperty.type);
        EXPECT_FALSE(property.isWritable());
        EXPECT_EQ(property.notifySignal().name(), QByteArray(expectedProperty.notify));
    }
    EXPECT_EQ(status(), Status_Idle);
    EXPECT_FALSE(m_transcriber->property("isModelLoaded").toBool());
}

TEST_F(TranscriberPluginTest, RecordsCopyFieldForFieldThroughThePluginsMetatypes)
{
    // The defaults are fixed here field by field, the reserved ones included, as they are what a
    // caller sends who sets nothing.
    const TranscribeConfig defaults;
    EXPECT_TRUE(defaults.reservedText.isEmpty());
    EXPECT_EQ(defaults.language, QStringLiteral("auto"));
    EXPECT_EQ(defaults.threadCount, 4);
    EXPECT_EQ(defaults.reservedInt1, 5000);
    EXPECT_EQ(defaults.reservedInt2, 42);
    EXPECT_FLOAT_EQ(defaults.reservedFloat, 0.2f);
    EXPECT_FALSE(defaults.reservedFlag1);
    EXPECT_TRUE(defaults.reservedFlag2);
    EXPECT_EQ(TranscriptSegment().confidence, 1.0f);
    EXPECT_FALSE(TranscriptResult().success);

    // The metatypes the plug-in's own code registered and copies with.
    const QMetaObject* meta = m_transcriber->metaObject();
    // The types are taken from the parameters in the plug-in's method table and not from the
    // test's own build of the records, so the copies below are made by the plug-in's code.
    auto parameterType = [&](const char* signature, int index) {
        return meta->method(meta->indexOfMethod(signature)).parameterMetaType(index);
    };
    const QMetaType configType = parameterType("transcribeAsync(QString,TranscribeConfig)", 1);
    const QMetaType resultType = parameterType("transcriptionCompleted(TranscriptResult)", 0);
    const QMetaType segmentType = parameterType("segmentReady(TranscriptSegment)", 0);
    const QMetaType statusType = parameterType("statusChanged(TranscribeStatus)", 0);
    for (const auto& [type, name, size] : {std::tuple{configType, "TranscribeConfig", sizeof(TranscribeConfig)},
                                           std::tuple{resultType, "TranscriptResult", sizeof(TranscriptResult)},
                                           std::tuple{segmentType, "TranscriptSegment", sizeof(TranscriptSegment)},
                                           std::tuple{statusType, "TranscribeStatus", sizeof(TranscribeStatus)}}) {
        ASSERT_TRUE(type.isValid()) << name;
        EXPECT_STREQ(type.name(), name);
        // Both sides must agree on the layout: with different sizes, a copy made by one side would
        // not fit the record as the other side reads it.
        EXPECT_EQ(size_t(type.sizeOf()), size) << name;
        // Looking the name up must lead to the same type, because arguments passed by name are
        // matched through it.
        EXPECT_EQ(QMetaType::fromName(name).id(), type.id()) << name;
    }

    const TranscribeConfig config = unusualConfig();
    // create makes a copy on the heap and returns it untyped, so the same metatype has to destroy
    // it; a plain delete would not run the record's destructor. The custom deleter does so even
    // when a check ends the test early.
    std::unique_ptr<void, std::function<void(void*)>> configCopy(
        configType.create(&config), [&](void* p) { configType.destroy(p); });
    expectSame(*static_cast<const TranscribeConfig*>(configCopy.get()), config);

    // Nested segments, Chinese text and a value in every field make a lost or shallow copy
    // visible.
    TranscriptResult result;
    result.segments = {{10, 990, QStringLiteral("第一句"), 0.5f}, {1000, 2340, QStringLiteral("second"), 1.0f}};
    result.language = QStringLiteral("zh");
    result.fullText = QStringLiteral("第一句 second");
    result.durationMs = 2345;
    result.success = true;
    result.errorMessage = QStringLiteral("none");
    std::unique_ptr<void, std::function<void(void*)>> resultCopy(
        resultType.create(&result), [&](void* p) { resultType.destroy(p); });
    expectSame(*static_cast<const TranscriptResult*>(resultCopy.get()), result);

    std::unique_ptr<void, std::function<void(void*)>> segmentCopy(
        segmentType.create(&result.segments[0]), [&](void* p) { segmentType.destroy(p); });
    expectSame(*static_cast<const TranscriptSegment*>(segmentCopy.get()), result.segments[0]);

    const TranscribeStatus cancelled = Status_Cancelled;
    std::unique_ptr<void, std::function<void(void*)>> statusCopy(
        statusType.create(&cancelled), [&](void* p) { statusType.destroy(p); });
    EXPECT_EQ(*static_cast<const TranscribeStatus*>(statusCopy.get()), Status_Cancelled);
    // The status streams as its integer value.
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    ASSERT_TRUE(statusType.save(out, &cancelled));
    QDataStream in(bytes);
    qint32 value = -1;
    in >> value;
    // 5 is the number of Status_Cancelled.
    EXPECT_EQ(value, 5);
}

TEST_F(TranscriberPluginTest, ModelLoadFailuresCarryTheirTextsAndKeepTheLoadedModel)
{
    const QString missing = s_files->filePath(QStringLiteral("missing.bin"));
    EXPECT_FALSE(loadModel(missing));
    EXPECT_EQ(status(), Status_Failed);
    EXPECT_FALSE(isModelLoaded());
    // Loading is announced (status 1) even for a file that does not exist, then the failure
    // (status 4), then the text. No loadedChanged appears, as there was no model before and there
    // is none now.
    EXPECT_EQ(m_direct.events(), QStringList({QStringLiteral("status 1"), QStringLiteral("status 4"),
                                              QStringLiteral("loaded 0 模型文件不存在: ") + missing}));

    m_direct.clear();
    EXPECT_TRUE(loadModel(s_modelPath));
    // A successful load returns to idle (status 0) before it announces the model. The last entry
    // ends in a blank because its error text is empty.
    EXPECT_EQ(m_direct.events(), QStringList({QStringLiteral("status 1"), QStringLiteral("status 0"),
                                              QStringLiteral("loadedChanged 1"), QStringLiteral("loaded 1 ")}));
    EXPECT_TRUE(isModelLoaded());
    EXPECT_TRUE(m_transcriber->property("isModelLoaded").toBool());
    EXPECT_EQ(currentModelPath(), s_modelPath);

    // A file that is not a model: refused, and the model loaded before stays in use.
    const QString broken = s_files->filePath(QStringLiteral("ggml-broken.bin"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file exists and is not empty, so it gets past the check for a missing file and is
    // refused for its content.
    file.write(QByteArray(4096, 'x'));
    file.close();
    m_direct.clear();
    EXPECT_FALSE(loadModel(broken));
    // Again no loadedChanged: the old model was never given up. The status says failed while a
    // model is loaded, so the status alone does not tell whether a run is possible.
    EXPECT_EQ(m_direct.events(), QStringList({QStringLiteral("status 1"), QStringLiteral("status 4"),
                                              QStringLiteral("loaded 0 无法加载模型: ") + broken}));
    EXPECT_TRUE(isModelLoaded());
    EXPECT_EQ(currentModelPath(), s_modelPath);

    m_direct.clear();
    EXPECT_TRUE(loadModel(s_modelPath));
    // Replacing a loaded model announces loadedChanged with true again, although the value was
    // true before.
    EXPECT_TRUE(m_direct.events().contains(QStringLiteral("loadedChanged 1")));
    ASSERT_TRUE(QMetaObject::invokeMethod(m_transcriber, "unloadModel", Qt::DirectConnection));
    EXPECT_FALSE(isModelLoaded());
    EXPECT_TRUE(currentModelPath().isEmpty());
    m_direct.clear();
    // Unloading without a model is allowed and sends no signal, so listeners see no change where
    // there is none.
    ASSERT_TRUE(QMetaObject::invokeMethod(m_transcriber, "unloadModel", Qt::DirectConnection));
    EXPECT_TRUE(m_direct.events().isEmpty());
}

TEST_F(TranscriberPluginTest, ModelLoadsOnAThreadOfItsOwn)
{
    ASSERT_TRUE(QMetaObject::invokeMethod(m_transcriber, "loadModelAsync", Qt::DirectConnection,
                                          Q_ARG(QString, s_modelPath)));
    // The call returns before the model is loaded, so the test waits for the final signal to come
    // through its own event loop.
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return m_queued.events().contains(QStringLiteral("loaded 1 ")); }, 30000));
    EXPECT_TRUE(isModelLoaded());
    // At least one signal came from another thread, which shows that the loading did not run on
    // the caller's.
    EXPECT_TRUE(m_direct.sawForeignThread());
}

TEST_F(TranscriberPluginTest, RequestWithoutModelIsRefusedAtOnce)
{
    transcribeDirect(s_speechPath);
    // No waiting is needed: the refusal is sent on the caller's thread before the call returns.
    // The status stays idle because no run began.
    EXPECT_EQ(m_direct.events(), QStringList(QStringLiteral("failed 模型未加载")));
    EXPECT_FALSE(m_direct.sawForeignThread());
    EXPECT_EQ(status(), Status_Idle);
}

TEST_F(TranscriberPluginTest, SpeechGivesOrderedTimedSegmentsAndRecordsSurviveTheQueuedTrip)
{
    ASSERT_TRUE(loadModel(s_modelPath));
    // Drops the events of loading the model, so the lists below begin with the run.
    m_direct.clear();
    m_queued.clear();
    transcribeQueued(s_speechPath, unusualConfig());
    ASSERT_TRUE(waitForEnd());
    ASSERT_EQ(m_queued.failures(), QStringList());
    // The direct side recorded the result before the queued side could receive it, so it is
    // complete once the wait has ended.
    ASSERT_EQ(m_direct.results().size(), 1);
    const TranscriptResult result = m_direct.results().first();

    // Every record arrives on the GUI thread exactly as the worker sent it.
    ASSERT_EQ(m_queued.results().size(), 1);
    expectSame(m_queued.results().first(), result);
    ASSERT_EQ(m_queued.segments().size(), m_direct.segments().size());
    // The segments sent one at a time are the same, in the same order, as those in the final
    // result.
    for (qsizetype i = 0; i < result.segments.size(); ++i) {
        expectSame(m_direct.segments()[i], result.segments[i]);
        expectSame(m_queued.segments()[i], result.segments[i]);
    }
    EXPECT_EQ(m_queued.statuses(), QList<TranscribeStatus>({Status_Transcribing, Status_Completed}));
    EXPECT_TRUE(m_direct.sawForeignThread());

    const MediaProbe probe = MediaProbe::probe(s_speechPath);
    ASSERT_TRUE(probe.ok);
    // The sound's length comes from an independent reading of the file; 20 ms is the allowed
    // difference.
    EXPECT_NEAR(double(result.durationMs), probe.duration * 1000.0, 20.0);
    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.language, QStringLiteral("en")); // the configured language reached the recogniser
    ASSERT_FALSE(result.segments.isEmpty());
    QStringList texts;
    qint64 previousEnd = 0;
    // The rules for segments: text is never empty and has no blanks around it, times are whole
    // steps of 10 ms, and a segment starts no earlier than the one before it ended. Gaps are
    // allowed, overlaps are not. No segment ends after the sound, and the confidence stays at 1.
    for (const TranscriptSegment& segment : result.segments) {
        EXPECT_FALSE(segment.text.isEmpty());
        EXPECT_EQ(segment.text, segment.text.trimmed());
        EXPECT_EQ(segment.startMs % 10, 0);
        EXPECT_EQ(segment.endMs % 10, 0);
        EXPECT_GE(segment.startMs, previousEnd);
        EXPECT_LE(segment.startMs, segment.endMs);
        EXPECT_LE(segment.endMs, result.durationMs);
        EXPECT_EQ(segment.confidence, 1.0f);
        previousEnd = segment.endMs;
        texts.append(segment.text);
    }
    // The full text is the segment texts joined by single blanks.
    EXPECT_EQ(result.fullText, texts.join(u' '));

    // Order: transcribing, one segment each, completed, result; progress only rises, to 1.
    QStringList expected{QStringLiteral("status 2")};
    // For two segments the list reads: status 2, segment, segment, status 3, completed. The new
    // status is thus announced before the result is delivered.
    for (qsizetype i = 0; i < result.segments.size(); ++i)
        expected.append(QStringLiteral("segment"));
    expected << QStringLiteral("status 3") << QStringLiteral("completed");
    QStringList order = m_direct.events();
    // Progress entries fall between the segments in no fixed order, so they are taken out of this
    // comparison. The first one is checked by its place, right after "status 2".
    order.removeAll(QStringLiteral("progress"));
    EXPECT_EQ(order, expected);
    EXPECT_EQ(m_direct.events().indexOf(QStringLiteral("progress")), 1);
    const QList<float> steps = m_direct.progress();
    // Equal neighbours pass as well: progress may repeat a value but must not fall.
    EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end()));
    EXPECT_FLOAT_EQ(steps.last(), 1.0f);
    EXPECT_FLOAT_EQ(m_transcriber->property("progress").toFloat(), 1.0f);
    EXPECT_EQ(status(), Status_Completed);

    // A finished run leaves the transcriber ready for the next; the path alone takes the
    // default options.
    m_queued.clear();
    const QString missing = s_files->filePath(QStringLiteral("gone.wav"));
    ASSERT_TRUE(QMetaObject::invokeMethod(m_transcriber, "transcribeAsync", Qt::QueuedConnection,
                                          Q_ARG(QString, missing)));
    ASSERT_TRUE(waitForEnd());
    // Unlike a request without a model, one with a missing file ends with the status failed.
    EXPECT_EQ(m_queued.failures(), QStringList(QStringLiteral("音频文件不存在: ") + missing));
    EXPECT_EQ(status(), Status_Failed);
}

TEST_F(TranscriberPluginTest, SecondRequestWhileOneRunsIsRefused)
{
    ASSERT_TRUE(loadModel(s_modelPath));
    transcribeDirect(s_speechPath);
    transcribeDirect(s_speechPath);
    // The first call returned with its run under way, so the second is refused on the spot, and
    // the failure is there before any waiting.
    EXPECT_EQ(m_direct.failures(), QStringList(QStringLiteral("已有转录任务正在进行中")));
    // Two ends are due: the refusal and the result of the first run.
    ASSERT_TRUE(waitForEnd(2));
    EXPECT_EQ(m_queued.results().size(), 1); // the first still delivers its own result
    EXPECT_EQ(m_queued.failures(), QStringList(QStringLiteral("已有转录任务正在进行中")));
}

TEST_F(TranscriberPluginTest, CancelStopsARecognitionWithinASecond)
{
    ASSERT_TRUE(loadModel(s_modelPath));
    transcribeQueued(s_longSpeechPath, singleThread());
    // Under way once the recogniser reports progress.
    ASSERT_TRUE(TestEnvironment::waitFor([&] {
        // A step above 0 is awaited, so the cancel meets the recognition itself and not the
        // reading of the sound, which ends differently.
        const QList<float> steps = m_queued.progress();
        return !steps.isEmpty() && steps.last() > 0.f;
    }, 60000));
    ASSERT_EQ(m_queued.finished(), 0) << "the run ended before it could be cancelled";
    QElapsedTimer clock;
    clock.start();
    cancel();
    // The wait is longer than the second allowed below, so a slow stop is reported with its
    // measured time and not as a bare timeout.
    ASSERT_TRUE(waitForEnd(1, 5000));
    EXPECT_LT(clock.elapsed(), 1000);
    // Cancelled during recognition, a run has a text and a status of its own, and the model stays
    // loaded for the next request.
    EXPECT_EQ(m_queued.failures(), QStringList(QStringLiteral("转录已取消")));
    EXPECT_EQ(status(), Status_Cancelled);
    EXPECT_LT(m_transcriber->property("progress").toFloat(), 1.0f);
    EXPECT_TRUE(isModelLoaded());
}

TEST_F(TranscriberPluginTest, CancelWhileReadingTheSoundFails)
{
    ASSERT_TRUE(loadModel(s_modelPath));
    // Cancelled directly after the start, with the long recording, so that the worker is still
    // reading the sound.
    transcribeDirect(s_longSpeechPath);
    cancel();
    ASSERT_TRUE(waitForEnd());
    // Here the decoder's own text for a cancelled read comes through, and the run counts as
    // failed, not as cancelled.
    EXPECT_EQ(m_queued.failures(), QStringList(QStringLiteral("已取消")));
    EXPECT_EQ(status(), Status_Failed);

    // The next request clears the flag.
    m_queued.clear();
    transcribeDirect(s_speechPath);
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(m_queued.results().size(), 1);
}

TEST_F(TranscriberPluginTest, DestroyingDuringARunWaitsForTheWorker)
{
    ASSERT_TRUE(loadModel(s_modelPath));
    transcribeDirect(s_longSpeechPath);
    // Any progress shows that the worker is running. The direct recorder is asked, as it notes the
    // worker's signals without the event loop.
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return !m_direct.progress().isEmpty(); }, 60000));
    QElapsedTimer clock;
    clock.start();
    // The call must return only after the worker has ended, as the worker uses the transcriber.
    // The limit of one second below means that the run is stopped and not left to finish the long
    // recording.
    s_plugin->destroy(m_handle);
    // Keeps TearDown from destroying the same handle again. m_transcriber no longer points to an
    // object from here on.
    m_handle = nullptr;
    EXPECT_LT(clock.elapsed(), 1000);
    // Destroying also gives up the model and announces it. The event is there at once because the
    // direct recorder needs no event loop.
    EXPECT_TRUE(m_direct.events().contains(QStringLiteral("loadedChanged 0")));
}

} // namespace

#include "tst_TranscriberPlugin.moc"
