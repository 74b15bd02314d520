// The speech model download against a loopback HTTPS server: a body without end is cut at the
// cap with flat memory, a full disk fails the download, and a good body lands in place.
#include "FileSizeLimit.h"
#include "LoopbackHttpServer.h"
#include "TestEnvironment.h"

#include "subtitles/ModelDownloader.h"
#include "subtitles/SpeechModelCatalog.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using Server = LoopbackHttpServer;

namespace {

class ModelDownloaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_server = std::make_unique<Server>(true);
        ASSERT_TRUE(m_server->isListening());
        m_server->trustInThisProcess();
        m_target = m_dir.filePath(QStringLiteral("ggml-base.bin"));
    }

    // Runs a download to its end; the failure text, or empty on success.
    QString run(const char* path, const QByteArray& sha256, qint64 maxBytes)
    {
        ModelDownloader downloader;
        QSignalSpy finished(&downloader, &ModelDownloader::finished);
        QSignalSpy failed(&downloader, &ModelDownloader::failed);
        downloader.start(QUrl(m_server->baseUrl() + QLatin1String(path)), m_target, sha256, maxBytes);
        EXPECT_TRUE(TestEnvironment::waitFor([&] { return !finished.isEmpty() || !failed.isEmpty(); }, 60000));
        return failed.isEmpty() ? QString() : failed.first().first().toString();
    }

    QTemporaryDir m_dir;
    std::unique_ptr<Server> m_server;
    QString m_target;
};

} // namespace

TEST_F(ModelDownloaderTest, AnEndlessBodyIsCutAtTheCapWithFlatMemory)
{
    Server::Response endless = Server::text(200, QByteArray(64 * 1024, 'm'));
    endless.contentLength = false;
    endless.endless = true;
    m_server->route("/endless", [&](const Server::Request&) { return endless; });
    const qint64 before = TestEnvironment::residentKb();
    const qint64 cap = 256 * 1024 * 1024;
    const QString error = run("/endless", QByteArray(64, 'a'), cap);
    EXPECT_TRUE(error.contains(QStringLiteral("文件过大"))) << error.toStdString();
    // AddressSanitizer keeps up to 256 MB of freed blocks in quarantine before reusing them.
#if defined(__SANITIZE_ADDRESS__)
    const qint64 quarantineKb = 256 * 1024;
#else
    const qint64 quarantineKb = 0;
#endif
    EXPECT_LT(TestEnvironment::residentKb() - before, 96 * 1024 + quarantineKb) << "the body is not held in memory";
    EXPECT_FALSE(QFile::exists(m_target));
    EXPECT_FALSE(QFile::exists(ModelDownloader::partialPath(m_target)));
}

TEST_F(ModelDownloaderTest, AFullDiskFailsAndAGoodBodyLandsInPlace)
{
    const QByteArray model(3 * 1024 * 1024, 'x');
    const QByteArray sha = QCryptographicHash::hash(model, QCryptographicHash::Sha256).toHex();
    m_server->route("/model", [&](const Server::Request&) { return Server::text(200, model); });
    QString error;
    {
        const FileSizeLimit full(1024 * 1024);
        ASSERT_TRUE(full.isSet());
        error = run("/model", sha, SpeechModelCatalog::maxBytes(QStringLiteral("ggml-base.bin")));
    }
    EXPECT_TRUE(error.contains(QStringLiteral("写入临时文件失败"))) << error.toStdString();
    EXPECT_FALSE(QFile::exists(m_target));
    EXPECT_FALSE(QFile::exists(ModelDownloader::partialPath(m_target)));

    EXPECT_EQ(run("/model", sha, qint64(model.size())), QString());
    EXPECT_EQ(TestEnvironment::readFile(m_target), model);
    EXPECT_FALSE(QFile::exists(ModelDownloader::partialPath(m_target)));
    // One byte over the cap is refused.
    QFile::remove(m_target);
    EXPECT_TRUE(run("/model", sha, qint64(model.size()) - 1).contains(QStringLiteral("文件过大")));
    EXPECT_FALSE(QFile::exists(m_target));
}
