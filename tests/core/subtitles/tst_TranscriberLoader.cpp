// The loader against stand-in plug-ins in the "plugins" folder beside this test program.
#include "CapturedMessages.h"
#include "TestEnvironment.h"

#include "subtitles/TranscriberLoader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString plugin(const QString& name)
{
    return TranscriberLoader::pluginDirectory() + "/" + name;
}

// Puts the script after a fixed first line. The file name is fixed too, so a second call for the
// same folder replaces the first model. The file is closed when the function returns, so its
// content is written out before the caller uses the path.
QString writeModel(const QTemporaryDir& dir, const QByteArray& script)
{
    const QString path = dir.filePath("model.bin");
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write("FAKEMODEL\n" + script);
    return path;
}

} // namespace

TEST(TranscriberLoader, LoadsOnlyFromThePluginFolder)
{
    EXPECT_EQ(TranscriberLoader::pluginDirectory(), QCoreApplication::applicationDirPath() + "/plugins");
    TranscriberLoader loader;
    EXPECT_EQ(loader.findPluginPath(), plugin("libkorvanta_transcriber.so"));

    // A copy outside the plug-in folder is refused, also through a path with "..".
    QTemporaryDir dir;
    const QString outside = dir.filePath("libkorvanta_transcriber.so");
    // The copy must exist, or the refusal below would only show that a missing file cannot be
    // loaded.
    ASSERT_TRUE(QFile::copy(plugin("libkorvanta_transcriber.so"), outside));
    // As text this begins with the plug-in folder, yet it resolves to the program's own folder, so
    // comparing the unresolved path by its beginning would let it through.
    const QString dotted = TranscriberLoader::pluginDirectory() + "/../plugins/../libkorvanta_transcriber.so";
    // Gives the dotted path a real file to point at. The result is not asserted because
    // QFile::copy never overwrites and returns false when an earlier run left the copy there.
    QFile::copy(plugin("libkorvanta_transcriber.so"), QCoreApplication::applicationDirPath() + "/libkorvanta_transcriber.so");
    QSignalSpy errors(&loader, &TranscriberLoader::loadError);
    for (const QString& path : {outside, dotted}) {
        EXPECT_FALSE(loader.loadPlugin(path)) << qPrintable(path);
        EXPECT_FALSE(loader.isLoaded());
        EXPECT_TRUE(loader.errorString().startsWith("无法加载插件: ")) << qPrintable(loader.errorString());
    }
    EXPECT_EQ(errors.size(), 2);

    // Created after the refusals, so these count only the load that follows, made on the same
    // loader to show that it still works after errors.
    QSignalSpy loaded(&loader, &TranscriberLoader::loadedChanged);
    QSignalSpy available(&loader, &TranscriberLoader::availableChanged);
    ASSERT_TRUE(loader.loadPlugin());
    EXPECT_TRUE(loader.isAvailable());
    EXPECT_EQ(loader.pluginVersion(), "1.0.0");
    EXPECT_EQ(loaded.size(), 1);
    EXPECT_EQ(available.takeFirst().at(0).toBool(), true);
    // A second load does nothing.
    CapturedMessages messages;
    EXPECT_TRUE(loader.loadPlugin());
    EXPECT_EQ(messages.count(QtDebugMsg, "转录器插件已加载"), 1);
    EXPECT_EQ(loaded.size(), 1);
}

TEST(TranscriberLoader, BrokenPluginsAreReported)
{
    // Loading and availability are separate: libfake_null.so loads but provides no transcriber.
    // The version is compared only for rows that load, so it stays empty in the others.
    const struct {
        const char* file;
        bool loads;
        bool available;
        const char* error;
        const char* version;
    } cases[] = {
        {"libfake_noversion.so", true, true, "", "unknown"},
        {"libfake_null.so", true, false, "", "1.0.0"},
        {"libfake_incomplete.so", false, false, "插件接口不完整", ""},
        {"libmissing.so", false, false, "无法加载插件: ", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        TranscriberLoader loader;
        EXPECT_EQ(loader.loadPlugin(plugin(c.file)), c.loads);
        EXPECT_EQ(loader.isLoaded(), c.loads);
        EXPECT_EQ(loader.isAvailable(), c.available);
        // An empty expected text means the loader must report no error. Otherwise only the
        // beginning is compared, leaving out the detail after the colon.
        if (*c.error)
            EXPECT_TRUE(loader.errorString().startsWith(QString::fromUtf8(c.error))) << qPrintable(loader.errorString());
        else
            EXPECT_TRUE(loader.errorString().isEmpty());
        if (c.loads)
            EXPECT_EQ(loader.pluginVersion(), c.version);
        if (c.loads && !c.available) {
            // Requests without a transcriber are refused.
            QSignalSpy failed(&loader, &TranscriberLoader::transcriptionFailed);
            EXPECT_FALSE(loader.loadModel("/whatever"));
            // This returns nothing, so the refusal arrives as a signal. It is counted without
            // waiting, which requires it to be emitted during the call.
            loader.transcribeAsync("/x.wav", TranscribeConfig{});
            ASSERT_EQ(failed.size(), 1);
            EXPECT_EQ(failed.at(0).at(0).toString(), "转录器不可用");
            loader.cancel();
        }
    }
}

TEST(TranscriberLoader, DrivesTheTranscriberAndCarriesRecords)
{
    QTemporaryDir dir;
    TranscriberLoader loader;
    ASSERT_TRUE(loader.loadPlugin());
    QSignalSpy completed(&loader, &TranscriberLoader::transcriptionCompleted);
    QSignalSpy failed(&loader, &TranscriberLoader::transcriptionFailed);
    QSignalSpy statuses(&loader, &TranscriberLoader::statusChanged);
    QSignalSpy progress(&loader, &TranscriberLoader::progressChanged);

    // A missing model sets the failed status, and the same loader must then accept a good one.
    EXPECT_FALSE(loader.loadModel(dir.filePath("none.bin")));
    EXPECT_EQ(loader.status(), Status_Failed);
    // The script decides the result: "lang de" becomes the language, "echo" a first segment
    // repeating the config, and "seg 500 900 zwei" a second one starting at 500 ms.
    ASSERT_TRUE(loader.loadModel(writeModel(dir, "lang de\necho\nseg 500 900 zwei\n")));
    EXPECT_TRUE(loader.isModelLoaded());

    // An empty file is enough, as the result depends on the script and only the file's name comes
    // back in the echo.
    QFile sound(dir.filePath("sound.wav"));
    ASSERT_TRUE(sound.open(QIODevice::WriteOnly));
    sound.close();
    TranscribeConfig config;
    config.language = "german";
    config.threadCount = 3;
    loader.transcribeAsync(sound.fileName(), config);
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return completed.size() + failed.size() > 0; }, 10000));
    ASSERT_EQ(completed.size(), 1);
    const TranscriptResult result = completed.at(0).at(0).value<TranscriptResult>();
    EXPECT_TRUE(result.success);
    // The request said "german", so "de" shows that the language is taken from the transcriber's
    // answer.
    EXPECT_EQ(result.language, "de");
    ASSERT_EQ(result.segments.size(), 2);
    // The config crossed with every field, the reserved ones included.
    EXPECT_EQ(result.segments[0].text, "language=german threads=3 sound=sound.wav reserved=5000,42,1");
    EXPECT_EQ(result.segments[1].startMs, 500);
    EXPECT_EQ(result.segments[1].text, "zwei");
    EXPECT_EQ(loader.status(), Status_Completed);
    EXPECT_FLOAT_EQ(loader.progress(), 1.0f);
    // Lower bounds, as the exact number of updates is not fixed. Both spies have also been
    // counting since before the model was loaded.
    EXPECT_GE(progress.size(), 2);
    EXPECT_GE(statuses.size(), 3);
}
