/*
 * Runs HttpDownload and DownloadFile against loopback servers, one https and one plain http, that
 * the fixture shares across its tests, while each test gets its own temporary folder. A test
 * registers a route, downloads into m_target and then looks at the result, the error text, the
 * target and the "_tmp_download" file beside it. The recurring rule is that the target holds
 * either the complete new content or what it held before. The part file survives a stop, so that a
 * later download can resume from it, but not the failures tested here. The last tests need no
 * server and cover file names taken from addresses and the unpacking of zip archives.
 */
#include "services/DownloadFile.h"
#include "services/HttpDownload.h"

#include "AsUnprivilegedUser.h"
#include "FileSizeLimit.h"
#include "LoopbackHttpServer.h"
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtGui/private/qzipwriter_p.h>

#include <gtest/gtest.h>

#include <memory>

using Server = LoopbackHttpServer;

namespace {
// Letters that depend on the position: i = 0 gives 'a', i = 1 gives 'h', i = 13 gives (91 + 1) %
// 26 = 14, 'o'. The i / 13 term stretches the period from 26 to 169 bytes, so a piece joined at
// the wrong offset shows up in a comparison unless it is off by a multiple of 169.
QByteArray pattern(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char('a' + (i * 7 + i / 13) % 26);
    return bytes;
}

} // namespace

class Download : public ::testing::Test
{
protected:
    // The servers are made once for the suite, and tests in it share them; a test must register
    // the routes it relies on.
    static void SetUpTestSuite()
    {
        s_https = new Server(true);
        s_http = new Server(false);
        ASSERT_TRUE(s_https->isListening());
        ASSERT_TRUE(s_http->isListening());
        s_https->trustInThisProcess();
    }
    static void TearDownTestSuite()
    {
        delete s_https;
        delete s_http;
    }
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The "sub" folder does not exist yet, so a download into a fresh m_dir has to create it.
        m_target = m_dir.filePath("sub/file.bin");
        // Tests count requests, so those of the previous test must not be left over.
        s_https->clearRequests();
        s_http->clearRequests();
    }
    QString url(const char* path) const { return s_https->baseUrl() + QLatin1String(path); }

    static Server* s_https;
    static Server* s_http;
    QTemporaryDir m_dir;
    QString m_target;
};
Server* Download::s_https = nullptr;
Server* Download::s_http = nullptr;

TEST_F(Download, WholeFileReplacesTheTargetAndReportsProgress)
{
    const QByteArray body = pattern(50000);
    s_https->route("/file", [&](const Server::Request&) { return Server::text(200, body); });
    HttpDownload download(m_target, QString(), false);
    QSignalSpy progress(&download, &HttpDownload::sigDownloadProgress);
    // A marker text: a successful download must leave the caller's error string alone.
    QString error = "untouched";
    ASSERT_TRUE(download.startDownload(url("/file"), error)) << error.toStdString();
    EXPECT_EQ(TestEnvironment::readFile(m_target), body);
    EXPECT_FALSE(QFile::exists(m_target + "_tmp_download"));
    EXPECT_EQ(download.getFileName(), m_target);
    EXPECT_EQ(error, "untouched");
    ASSERT_FALSE(progress.isEmpty());
    // The signal carries received and total bytes; the last one must show the complete size in
    // both.
    EXPECT_EQ(progress.last().at(0).toLongLong(), 50000);
    EXPECT_EQ(progress.last().at(1).toLongLong(), 50000);
    // One HEAD goes out ahead of the GET to ask for the size.
    EXPECT_EQ(s_https->count("HEAD", "/file"), 1);
    const QList<Server::Request> requests = s_https->requests();
    EXPECT_EQ(requests.first().headers.value("user-agent"), QByteArray("Pendral-downloader/1.0"));

    // Backslashes in the address become slashes.
    ASSERT_WRITE(m_target, "old");
    QString again;
    // The target now holds "old", so reading the body back proves that the same route was reached
    // and the file replaced.
    ASSERT_TRUE(HttpDownload(m_target, QString(), false).startDownload(url("\\file"), again));
    EXPECT_EQ(TestEnvironment::readFile(m_target), body);
}

TEST_F(Download, FailuresKeepAGoodTargetAndLeaveNoTemporaryFile)
{
    s_https->route("/big", [](const Server::Request&) { return Server::text(200, pattern(5000)); });
    s_https->route("/empty", [](const Server::Request&) { return Server::text(200, ""); });
    // Announces 5000 bytes, sends 3000 and closes: the network library reports the closed
    // connection itself, before the size check of the file could.
    s_https->route("/short", [](const Server::Request&) {
        Server::Response response = Server::text(200, pattern(3000));
        response.contentLength = false;
        response.headers.append(qMakePair(QByteArray("Content-Length"), QByteArray("5000")));
        return response;
    });
    struct Case {
        const char* what;
        QString address;
        qint64 maxBytes;
        const char* error; // empty: the network library's text
    };
    // The capped case serves 5000 bytes against a limit of 1000. A maxBytes of -1 means that
    // setMaxBytes() is not called and the default applies.
    const Case cases[] = {
        {"404", url("/nothing"), -1, ""},
        {"plain http", s_http->baseUrl() + "/big", -1, "仅支持 https 地址"},
        {"size cap", url("/big"), 1000, "文件过大"},
        {"no byte arrived", url("/empty"), -1, ""},
        {"short body", url("/short"), -1, ""},
    };
    for (const Case& c : cases) {
        // Written anew for each case, so a case that damaged the target cannot spoil the next one.
        ASSERT_WRITE(m_target, "good");
        HttpDownload download(m_target, QString(), false);
        if (c.maxBytes > 0)
            download.setMaxBytes(c.maxBytes);
        QString error;
        EXPECT_FALSE(download.startDownload(c.address, error)) << c.what;
        if (*c.error)
            EXPECT_EQ(error, QString::fromUtf8(c.error)) << c.what;
        else
            EXPECT_FALSE(error.isEmpty()) << c.what;
        EXPECT_EQ(TestEnvironment::readFile(m_target), QByteArray("good")) << c.what;
        EXPECT_FALSE(QFile::exists(m_target + "_tmp_download")) << c.what;
        // The name is set only by success; compare the first test, where it equals the target.
        EXPECT_TRUE(download.getFileName().isEmpty());
    }
    EXPECT_EQ(s_http->requests().size(), 0) << "nothing goes out over plain http";
}

TEST_F(Download, AFullDiskKeepsTheGoodTarget)
{
    const QByteArray body = pattern(200000);
    s_https->route("/file", [&](const Server::Request&) { return Server::text(200, body); });
    // Every size below the body's: the file cannot grow that far, as on a full disk. Sizes
    // just short of the end leave the failure to the last buffered write.
    for (const rlim_t limit : {rlim_t(1000), rlim_t(100000), rlim_t(body.size() - 10)}) {
        SCOPED_TRACE(limit);
        ASSERT_WRITE(m_target, "good");
        HttpDownload download(m_target, QString(), false);
        QString error;
        bool ok = true;
        {
            // The block confines the limit to the download, so that the checks and the next
            // round's "good" file are not subject to it.
            const FileSizeLimit full(limit);
            ASSERT_TRUE(full.isSet());
            ok = download.startDownload(url("/file"), error);
        }
        EXPECT_FALSE(ok);
        // Only the start of the text is compared, as the rest may tell the system's reason.
        EXPECT_TRUE(error.startsWith(QStringLiteral("写入文件失败"))) << error.toStdString();
        EXPECT_EQ(TestEnvironment::readFile(m_target), QByteArray("good"));
        EXPECT_FALSE(QFile::exists(m_target + "_tmp_download"));
    }
}

TEST_F(Download, ALinkAtTheTemporaryNameIsNotWrittenThrough)
{
    const QByteArray body = pattern(3000);
    s_https->route("/file", [&](const Server::Request&) { return Server::text(200, body); });
    const QString victim = m_dir.filePath("precious.txt");
    ASSERT_WRITE(victim, "precious");
    // The link is planted before the download runs, so its folder has to exist already.
    ASSERT_TRUE(QDir().mkpath(m_dir.filePath("sub")));
    // With resume on, the 8 bytes behind the link must not pass for a kept part either: the target
    // has to equal the whole body.
    for (const bool resume : {false, true}) {
        SCOPED_TRACE(resume);
        // The round before left a finished file here.
        QFile::remove(m_target);
        ASSERT_TRUE(QFile::link(victim, m_target + "_tmp_download"));
        HttpDownload download(m_target, QString(), resume);
        QString error;
        ASSERT_TRUE(download.startDownload(url("/file"), error)) << error.toStdString();
        EXPECT_EQ(TestEnvironment::readFile(victim), QByteArray("precious"));
        EXPECT_EQ(TestEnvironment::readFile(m_target), body);
        // The link must have been replaced by a real file, not renamed into place.
        EXPECT_FALSE(QFileInfo(m_target).isSymLink());
    }
}

TEST_F(Download, RedirectsAreFollowedSafely)
{
    const QByteArray body = pattern(3000);
    s_https->route("/file", [&](const Server::Request&) { return Server::text(200, body); });
    // The routes capture this by reference, so it is a local of the test and not a temporary
    // inside the handler.
    const QByteArray absolute = (s_https->baseUrl() + "/file").toUtf8();
    s_https->route("/abs", [&](const Server::Request&) { return Server::redirect(302, absolute); });
    // Relative to /dir/rel, "../file" resolves to /file.
    s_https->route("/dir/rel", [](const Server::Request&) { return Server::redirect(301, "../file"); });
    s_https->route("/root", [](const Server::Request&) { return Server::redirect(307, "/file"); });
    s_https->route("/loop", [](const Server::Request&) { return Server::redirect(302, "/loop"); });
    const QByteArray plain = (s_http->baseUrl() + "/file").toUtf8();
    s_https->route("/down", [&](const Server::Request&) { return Server::redirect(302, plain); });
    // The plain server could deliver the file, so the failure of /down comes from the refusal and
    // not from a missing route.
    s_http->route("/file", [&](const Server::Request&) { return Server::text(200, body); });

    struct Case {
        const char* path;
        bool ok;
        const char* error;
    };
    const Case cases[] = {
        {"/abs", true, ""}, {"/dir/rel", true, ""}, {"/root", true, ""},
        {"/loop", false, "重定向次数过多"}, {"/down", false, "拒绝重定向到非 https 地址"},
    };
    for (const Case& c : cases) {
        QFile::remove(m_target);
        HttpDownload download(m_target, QString(), false);
        QString error;
        EXPECT_EQ(download.startDownload(url(c.path), error), c.ok) << c.path;
        // Following a redirect successfully must leave the error empty.
        EXPECT_EQ(error, QString::fromUtf8(c.error)) << c.path;
        EXPECT_EQ(QFile::exists(m_target), c.ok) << c.path;
        EXPECT_FALSE(QFile::exists(m_target + "_tmp_download")) << c.path;
        if (c.ok)
            EXPECT_EQ(TestEnvironment::readFile(m_target), body) << c.path;
    }
    // The first request plus one for each redirect allowed: a limit of 3 would give 4 GETs.
    EXPECT_EQ(s_https->count("GET", "/loop"), HttpDownload::kMaxRedirects + 1);
    EXPECT_EQ(s_http->requests().size(), 0) << "the https to http redirect is not followed";
}

TEST_F(Download, TimeLimitsEndTheTransferWithAText)
{
    // The HEAD gets its complete answer and only the GET stalls, after 5000 of 20000 bytes, so it
    // is the transfer limit of 400 ms that ends the download.
    s_https->route("/stall", [](const Server::Request& r) {
        Server::Response response = Server::text(200, pattern(20000));
        if (r.method == "GET")
            response.stallAfterBytes = 5000;
        return response;
    });
    ASSERT_WRITE(m_target, "good");
    HttpDownload download(m_target, QString(), false);
    download.setTransferTimeout(400);
    QString error;
    EXPECT_FALSE(download.startDownload(url("/stall"), error));
    EXPECT_EQ(error, QStringLiteral("下载超时"));
    EXPECT_EQ(TestEnvironment::readFile(m_target), QByteArray("good"));
    EXPECT_FALSE(QFile::exists(m_target + "_tmp_download"));

    // A HEAD that never answers only delays the GET.
    const QByteArray body = pattern(100);
    s_https->route("/slowhead", [&](const Server::Request& r) {
        Server::Response response = Server::text(200, body);
        response.silent = r.method == "HEAD";
        return response;
    });
    HttpDownload slowHead(m_target, QString(), false);
    // A short limit keeps the test quick; when it runs out, the download must go on without the
    // size.
    slowHead.setHeadTimeout(300);
    ASSERT_TRUE(slowHead.startDownload(url("/slowhead"), error));
    EXPECT_EQ(TestEnvironment::readFile(m_target), body);
}

TEST_F(Download, ResumeContinuesTheKeptPart)
{
    const QByteArray body = pattern(30000);
    s_https->route("/ranged", [&](const Server::Request& r) {
        const QByteArray range = r.headers.value("range");
        if (r.method == "GET" && range.startsWith("bytes=")) {
            // For "bytes=12000-" the dash is at index 11, so mid(6, 5) is "12000". The reply then
            // carries the remaining 18000 bytes.
            const int from = range.mid(6, range.indexOf('-') - 6).toInt();
            Server::Response response = Server::text(206, body.mid(from));
            response.headers.append({"Content-Range", "bytes " + QByteArray::number(from) + "-29999/30000"});
            return response;
        }
        return Server::text(200, body);
    });
    // Ignores the range and answers 200 with the whole body. The kept 12000 bytes must then be
    // dropped; appending would give a file of 42000 bytes.
    s_https->route("/unranged", [&](const Server::Request&) { return Server::text(200, body); });
    for (const char* path : {"/ranged", "/unranged"}) {
        QFile::remove(m_target);
        QDir().mkpath(QFileInfo(m_target).absolutePath());
        ASSERT_WRITE(m_target + "_tmp_download", body.left(12000));
        s_https->clearRequests();
        HttpDownload download(m_target, QString(), true);
        QString error;
        ASSERT_TRUE(download.startDownload(url(path), error)) << path << error.toStdString();
        EXPECT_EQ(TestEnvironment::readFile(m_target), body) << path;
        const QList<Server::Request> requests = s_https->requests();
        // The last request is looked at because a HEAD may come before the GET with the range.
        EXPECT_EQ(requests.last().headers.value("range"), QByteArray("bytes=12000-")) << path;
    }
    // Without the resume flag the kept part is thrown away.
    ASSERT_WRITE(m_target + "_tmp_download", "stale");
    // No download is started here: the constructor by itself removes the stale part.
    HttpDownload fresh(m_target, QString(), false);
    EXPECT_FALSE(QFile::exists(m_target + "_tmp_download"));
}

TEST_F(Download, Md5DecidesAndAMismatchKeepsTheOldFile)
{
    const QByteArray body = pattern(4000);
    s_https->route("/file", [&](const Server::Request&) { return Server::text(200, body); });
    const QString md5 = QString::fromLatin1(QCryptographicHash::hash(body, QCryptographicHash::Md5).toHex());
    // The checksum is accepted in lower case here and in upper case by checkeFileMd5() below, so
    // the comparison ignores case.
    HttpDownload good(m_target, md5.toLower(), false);
    QString error;
    ASSERT_TRUE(good.startDownload(url("/file"), error));
    EXPECT_TRUE(HttpDownload::checkeFileMd5(m_target, md5.toUpper()));

    ASSERT_WRITE(m_target, "old");
    HttpDownload bad(m_target, QString(32, QLatin1Char('0')), false);
    // The transfer itself succeeds; the checksum is compared before the old file is replaced,
    // which is why "old" survives.
    EXPECT_FALSE(bad.startDownload(url("/file"), error));
    EXPECT_EQ(error, QStringLiteral("校验文件失败，请稍后再试！"));
    EXPECT_EQ(TestEnvironment::readFile(m_target), QByteArray("old"));
    EXPECT_FALSE(QFile::exists(m_target + "_tmp_download"));
    // A file that cannot be read counts as a mismatch.
    EXPECT_FALSE(HttpDownload::checkeFileMd5(m_dir.filePath("missing"), md5));
}

TEST_F(Download, UnwritableFolderEndsTheTransferWithAText)
{
    s_https->route("/file", [](const Server::Request&) { return Server::text(200, pattern(3000)); });
    const QString folder = m_dir.filePath("locked");
    QDir().mkpath(folder);
    // Others need read and execute on the temporary folder, or the unprivileged user could not
    // even reach "locked" inside it.
    QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                            | QFile::ReadOther | QFile::ExeOther);
    // Without write permission no temporary file can be created in the folder. Both permissions
    // are set while the test still runs as its first user.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    AsUnprivilegedUser nobody; // root would write anyway
    HttpDownload download(folder + "/file.bin", QString(), false);
    QString error;
    EXPECT_FALSE(download.startDownload(url("/file"), error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("无法打开下载文件："))) << error.toStdString();
    EXPECT_FALSE(QFile::exists(folder + "/file.bin"));
}

TEST_F(Download, FolderAtTheTargetIsAnError)
{
    s_https->route("/file", [](const Server::Request&) { return Server::text(200, "x"); });
    // The folder is not empty, so any attempt to clear the way for the file would show in the
    // missing "inside".
    QDir().mkpath(m_target + "/inside");
    HttpDownload download(m_target, QString(), false);
    QString error;
    EXPECT_FALSE(download.startDownload(url("/file"), error));
    EXPECT_EQ(error, QStringLiteral("目标路径是文件夹"));
    EXPECT_TRUE(QFileInfo(m_target + "/inside").isDir());
    EXPECT_FALSE(QFile::exists(m_target + "_tmp_download"));
}

TEST_F(Download, StopFromAnotherThreadKeepsThePartForResume)
{
    const QByteArray body = pattern(40000);
    // 40 pieces 50 ms apart take about two seconds, which leaves time to stop in the middle.
    s_https->route("/slow", [&](const Server::Request&) {
        Server::Response response = Server::text(200, body);
        response.chunkBytes = 1000;
        response.chunkDelayMs = 50;
        return response;
    });
    HttpDownload idle(m_target, QString(), false);
    idle.stopDownload(); // nothing runs: no effect on the next download

    std::atomic<bool> done {false};
    bool ok = true;
    QString error;
    // Points at an object on the worker's stack, so it may be used only while startDownload() runs
    // there.
    HttpDownload* download = nullptr;
    std::atomic<qint64> received {0};
    QThread* worker = QThread::create([&] {
        HttpDownload running(m_target, QString(), false);
        // Connected without a receiver object, the lambda runs in the worker thread that emits the
        // signal, hence the atomic counter.
        QObject::connect(&running, &HttpDownload::sigDownloadProgress,
                         [&](qint64 got, qint64) { received = got; });
        download = &running;
        ok = running.startDownload(url("/slow"), error);
        download = nullptr;
        done = true;
    });
    worker->start();
    // More than 3000 bytes received also means that the worker has set the pointer, as it does so
    // before it starts the download.
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return received > 3000; }, 10000));
    download->stopDownload(); // from this thread, while the worker waits in its loop
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return done.load(); }, 5000));
    // ok and error are plain variables written by the worker; they are read only after it has
    // ended.
    worker->wait();
    delete worker;
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, QStringLiteral("下载已停止"));
    // Unlike a failure, a stop keeps the part, and the target does not appear.
    EXPECT_TRUE(QFile::exists(m_target + "_tmp_download"));
    EXPECT_FALSE(QFile::exists(m_target));

    // The idle object still downloads.
    s_https->route("/small", [](const Server::Request&) { return Server::text(200, "small"); });
    QString idleError;
    // The stop given to the idle object at the beginning must not be remembered.
    EXPECT_TRUE(idle.startDownload(url("/small"), idleError));
}

// A stop that comes before the worker has begun its transfer still ends it at once, and so does
// deleting the object; neither waits for the download to run to its end.
TEST_F(Download, AStopBeforeTheTransferBeganEndsIt)
{
    const QByteArray body = pattern(40000);
    s_https->route("/stopped-early.bin", [&](const Server::Request&) {
        Server::Response response = Server::text(200, body);
        response.chunkBytes = 1000;
        response.chunkDelayMs = 75; // three seconds in all
        return response;
    });
    // The first round stops explicitly, the second leaves the stopping to the destructor.
    for (const bool byDeleting : {false, true}) {
        SCOPED_TRACE(byDeleting ? "deleted" : "stopped");
        auto* download = new DownloadFile(url("/stopped-early.bin"), QString());
        QSignalSpy finished(download, &DownloadFile::downloadFinish);
        QElapsedTimer timer;
        timer.start();
        download->startDownLoadModel();
        if (!byDeleting) {
            download->stopDownLoad(); // returns when the worker has ended
            // Exactly one signal must already be there when stopDownLoad() returns, as no event
            // loop runs in between to deliver it later.
            ASSERT_EQ(finished.count(), 1);
            EXPECT_FALSE(finished.first().at(0).toBool());
            EXPECT_EQ(finished.first().at(1).toString(), QStringLiteral("下载已停止"));
        }
        delete download;
        // The complete body takes 40 * 75 = 3000 ms, so a stop that waited for the end would go
        // well over this limit.
        EXPECT_LT(timer.elapsed(), 1500);
        // Downloads go beside the program; a part may be left if the stop fell in the transfer.
        QFile::remove(QCoreApplication::applicationDirPath() + "/DownloadFile/stopped-early.bin_tmp_download");
    }
}

TEST_F(Download, ProgressNeedsAKnownSize)
{
    struct Case {
        int size;
        bool headAnswers;
        bool reported;
    };
    // Without an answer to the HEAD, 9999 bytes go unreported and 10000 are reported; with an
    // answer even 500 bytes are. In all three cases the download must succeed, so a HEAD answered
    // with 404 is no failure.
    const Case cases[] = {{9999, false, false}, {10000, false, true}, {500, true, true}};
    for (const Case& c : cases) {
        const QByteArray body = pattern(c.size);
        s_https->route("/p", [&](const Server::Request& r) {
            return r.method == "HEAD" && !c.headAnswers ? Server::text(404, "") : Server::text(200, body);
        });
        HttpDownload download(m_target, QString(), false);
        QSignalSpy progress(&download, &HttpDownload::sigDownloadProgress);
        QString error;
        ASSERT_TRUE(download.startDownload(url("/p"), error));
        EXPECT_EQ(!progress.isEmpty(), c.reported) << c.size;
    }
}

TEST(DownloadFile, NamesFromUrlsAreOneSafeComponent)
{
    struct Case {
        const char* url;
        const char* name;
    };
    // Escapes are decoded before the last component is taken: "..%2F..%2Fetc%2Fpasswd" becomes
    // "../../etc/passwd" and gives "passwd". "%2e%2e" decodes to "..", which is no file name, so
    // the result is empty. A query is not part of the name.
    const Case cases[] = {
        {"https://h/models/ggml-tiny.bin", "ggml-tiny.bin"},
        {"https://h/a/..%2F..%2Fetc%2Fpasswd", "passwd"},
        {"https://h/a/%2e%2e", ""},
        {"https://h/", ""},
        {"https://h/a/b.bin?x=1", "b.bin"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DownloadFile::safeFileName(QString::fromLatin1(c.url)), QLatin1String(c.name)) << c.url;
}

TEST(DownloadFile, ZipArchivesExtractInsideTheirFolder)
{
    QTemporaryDir dir;
    // The mixed case shows that the suffix is recognised whatever its case.
    const QString zip = dir.filePath("archive.Zip");
    {
        QZipWriter writer(zip);
        writer.addFile("a.txt", QByteArray("alpha"));
        // A folder entry without files in it must still be created.
        writer.addDirectory("empty");
        writer.addFile("sub/b.txt", QByteArray("beta"));
        writer.close();
    }
    const QString dest = dir.filePath("out/models");
    EXPECT_TRUE(DownloadFile::readerZipExtractDir(zip, dest));
    EXPECT_EQ(TestEnvironment::readFile(dest + "/a.txt"), QByteArray("alpha"));
    EXPECT_EQ(TestEnvironment::readFile(dest + "/sub/b.txt"), QByteArray("beta"));
    EXPECT_TRUE(QFileInfo(dest + "/empty").isDir());

    // An entry named "../escaped.txt": written under a name of the same length, then renamed
    // in the archive's bytes (names are stored as they are; the checksum covers the data only).
    const QString evil = dir.filePath("evil.zip");
    {
        QZipWriter writer(evil);
        writer.addFile("xx/escaped.txt", QByteArray("no"));
        writer.addFile("fine.txt", QByteArray("yes"));
        writer.close();
    }
    QByteArray bytes = TestEnvironment::readFile(evil);
    // A zip archive stores each name twice, in the entry's local header and in the central
    // directory; both have to be changed alike. The equal length keeps the stored offsets valid.
    ASSERT_EQ(bytes.count("xx/escaped.txt"), 2);
    ASSERT_WRITE(evil, bytes.replace("xx/escaped.txt", "../escaped.txt"));
    const QString inner = dir.filePath("inner");
    // The result is not checked here, only the effects: the outside name is not written and the
    // ordinary entry after it still is.
    DownloadFile::readerZipExtractDir(evil, inner);
    EXPECT_FALSE(QFile::exists(dir.filePath("escaped.txt"))) << "nothing lands outside the folder";
    EXPECT_EQ(TestEnvironment::readFile(inner + "/fine.txt"), QByteArray("yes"));

    ASSERT_WRITE(dir.filePath("archive.tar"), "x");
    EXPECT_FALSE(DownloadFile::readerZipExtractDir(dir.filePath("archive.tar"), dir.filePath("tar")));
    // The suffix is refused before the destination folder is created.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("tar")));
}

TEST(DownloadFile, ZipEntriesAreStreamedCappedCheckedAndKeptOffLinks)
{
    QTemporaryDir dir;
    // 64 MB of zeros packs into a few dozen KB; inflating it whole in memory is what a bomb
    // relies on. The cap refuses it after the first megabyte.
    const QString bomb = dir.filePath("bomb.zip");
    {
        QZipWriter writer(bomb);
        writer.setCompressionPolicy(QZipWriter::AlwaysCompress);
        writer.addFile("zeros.bin", QByteArray(64 * 1024 * 1024, '\0'));
        writer.close();
    }
    // The archive itself is smaller than the cap used below, so the refusal must come from the
    // unpacked size.
    ASSERT_LT(QFileInfo(bomb).size(), 1024 * 1024);
    const QString capped = dir.filePath("capped");
    EXPECT_FALSE(DownloadFile::readerZipExtractDir(bomb, capped, 1024 * 1024));
    // A refused entry must not leave its first megabyte behind.
    EXPECT_FALSE(QFileInfo::exists(capped + "/zeros.bin"));
    // Under the cap it unpacks whole.
    EXPECT_TRUE(DownloadFile::readerZipExtractDir(bomb, dir.filePath("whole"), 100 * 1024 * 1024));
    EXPECT_EQ(QFileInfo(dir.filePath("whole/zeros.bin")).size(), 64 * 1024 * 1024);

    // A short write (the disk full) keeps the file that was there and reports failure.
    const QString big = dir.filePath("big.zip");
    const QByteArray payload = pattern(300000);
    {
        QZipWriter writer(big);
        writer.addFile("big.bin", payload);
        writer.close();
    }
    const QString full = dir.filePath("full");
    ASSERT_WRITE(full + "/big.bin", "old");
    bool written = true;
    {
        // The archive was written before the limit starts; only the unpacking of 300000 bytes runs
        // into the 100000.
        const FileSizeLimit limit(100000);
        ASSERT_TRUE(limit.isSet());
        written = DownloadFile::readerZipExtractDir(big, full);
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(TestEnvironment::readFile(full + "/big.bin"), QByteArray("old"));

    // A link already in the folder is not followed, whether a folder or the file itself.
    const QString elsewhere = dir.filePath("elsewhere");
    ASSERT_WRITE(elsewhere + "/b.txt", "precious");
    const QString linked = dir.filePath("linked");
    ASSERT_TRUE(QDir().mkpath(linked));
    // "sub" leads out of the folder, so writing sub/b.txt through it would overwrite
    // elsewhere/b.txt; c.txt below leads to the same file directly.
    ASSERT_TRUE(QFile::link(elsewhere, linked + "/sub"));
    ASSERT_TRUE(QFile::link(elsewhere + "/b.txt", linked + "/c.txt"));
    const QString archive = dir.filePath("links.zip");
    {
        QZipWriter writer(archive);
        writer.addFile("sub/b.txt", QByteArray("planted"));
        writer.addFile("c.txt", QByteArray("planted"));
        writer.addFile("fine.txt", QByteArray("yes"));
        writer.close();
    }
    // Refused entries make the result false but do not end the run: fine.txt, the last entry, is
    // still unpacked.
    EXPECT_FALSE(DownloadFile::readerZipExtractDir(archive, linked));
    EXPECT_EQ(TestEnvironment::readFile(elsewhere + "/b.txt"), QByteArray("precious"));
    EXPECT_EQ(TestEnvironment::readFile(linked + "/fine.txt"), QByteArray("yes"));
    // The link stays as it was, neither followed nor replaced, unlike the one at a download's
    // temporary name.
    EXPECT_TRUE(QFileInfo(linked + "/c.txt").isSymLink());
}
