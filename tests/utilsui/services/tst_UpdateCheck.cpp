/*
 * Follows an update check from the text of the update file to the signals of QmlHelper. The first
 * test hands texts to UpdateInfo through a temporary file, without a network. The fixture starts a
 * local HTTPS server, stores its address in the settings and collects the results; checkUpdate()
 * returns before the answer is there, so tests wait for the signal. The settings are shared by the
 * process, and SetUp() writes the address anew, which lets a test spoil it.
 */
#include "services/ApplicationIdentity.h"
#include "services/OkuSettings.h"
#include "services/QmlHelper.h"
#include "services/UpdateInfo.h"

#include "CapturedMessages.h"
#include "LoopbackHttpServer.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

using Server = LoopbackHttpServer;

namespace {
const QString kPage = QStringLiteral("https://example.test/download/korvanta-update.html");

// Reads the text as an English user would, with kPage as the page to fall back on. The file is
// closed before parsing so that its content has reached the disk.
UpdateInfo parse(const QByteArray& text)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("info.ini");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(text);
    file.close();
    return UpdateInfo::fromFile(path, QStringLiteral("English"), QString(), kPage);
}

// The defaults equal the empty result that a check gives when there is nothing to offer.
struct Result {
    QString version, content, url;
    bool important = false;
};
} // namespace

TEST(UpdateInfo, BothFormsAndVersionOrder)
{
    struct Case {
        const char* what;
        QByteArray text;
        const char* version;
        const char* content;
        QString url;
        bool important;
    };
    // A missing importance counts as true and a missing link as kPage. The text <plist anywhere
    // selects the XML form, so the ini file that mentions it yields nothing. Numbered keys are
    // joined in numeric order: 10, 2, 1 in the file come out as one, two, ten, where sorting as
    // text would put ten second. Blank entries are dropped, an array gives its first string, and
    // values read before an XML error are kept.
    const Case cases[] = {
        {"ini", "[product]\nversion= 1.9.0 \nimportant=false\nlinkurl_English=https://x/p\n[describe]\nEnglish=\"Faster, better\"\nFrench=Plus\n",
         "1.9.0", "Faster, better", "https://x/p", false},
        {"ini defaults", "[product]\nversion=2.0\n", "2.0", "", kPage, true},
        {"ini holding <plist", "[product]\nversion=2.0\n[describe]\nEnglish=see <plist>\n", "", "", kPage, true},
        {"plist", "<?xml version=\"1.0\"?><plist><dict><key>Version</key><string></string>"
                  "<key>VersionCheck</key><string> 2.0 </string><key>10</key><string>ten</string>"
                  "<key>2</key><string>two</string><key>1</key><string>one</string>"
                  "<key>x</key><string>  </string><key>3</key><string> </string></dict></plist>",
         "2.0", "one\ntwo\nten", kPage, true},
        {"plist skips", "<plist><dict><key>Version</key><true/><key>1</key><array><string>a</string>"
                        "<string>b</string></array><key>VersionCheck</key><integer>3</integer></dict></plist>",
         "3", "a", kPage, true},
        {"broken xml keeps what came", "<plist><key>Version</key><string>4.1</string><key>1</key><<<",
         "4.1", "", kPage, true},
        {"empty", "", "", "", kPage, true},
    };
    for (const Case& c : cases) {
        const UpdateInfo info = parse(c.text);
        EXPECT_EQ(info.version, QLatin1String(c.version)) << c.what;
        EXPECT_EQ(info.content, QLatin1String(c.content)) << c.what;
        EXPECT_EQ(info.url, c.url) << c.what;
        EXPECT_EQ(info.important, c.important) << c.what;
    }

    struct Version {
        const char* offered;
        bool newer;
    };
    const Version versions[] = {
        {"1.8.8", false}, {"1.8.8.0", true}, {" 1.9.0 ", true}, {"1.8.7", false}, {"v2.0", false},
        {"", false}, {"1.10", true}, {"1.8.9-beta", true}, {"2", true},
    };
    for (const Version& v : versions)
        EXPECT_EQ(UpdateInfo::isNewer(QLatin1String(v.offered), "1.8.8"), v.newer) << v.offered;
}

class UpdateCheck : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ApplicationIdentity::apply();
        m_server = std::make_unique<Server>(true);
        ASSERT_TRUE(m_server->isListening());
        // Must come before the first check, or the HTTPS connection to the local server would not
        // be accepted.
        m_server->trustInThisProcess();
        // The added slash must not be doubled in the request path. The last test stores the
        // address without one and expects the same path.
        OkuSettings::instance()->setValue(QmlHelper::updateServerKey(), m_server->baseUrl() + "/");
        QObject::connect(&m_helper, &QmlHelper::checkUpdateResult, &m_context,
                         [this](QString version, QString content, QString url, bool important) {
                             m_results.append({version, content, url, important});
                         });
    }
    void serve(const QByteArray& text)
    {
        m_server->route("/update/recorder.ini", [text](const Server::Request&) { return Server::text(200, text); });
    }
    // Old results are cleared first, so the wait ends on the answer to this check. After a timeout
    // the failure is recorded and a default Result is returned, which looks like "nothing newer".
    Result check()
    {
        m_results.clear();
        m_helper.checkUpdate();
        EXPECT_TRUE(TestEnvironment::waitFor([this] { return !m_results.isEmpty(); }, 10000));
        return m_results.value(0);
    }
    // Lists the downloads still lying in the runtime folder; a finished or stopped check must
    // leave none.
    QStringList leftovers() const
    {
        const QDir runtime(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation));
        return runtime.entryList({"update*"}, QDir::Files);
    }

    // Members are destroyed in reverse order, so the helper ends before the server that a running
    // check may still be talking to.
    std::unique_ptr<Server> m_server;
    QmlHelper m_helper;
    QObject m_context;
    QList<Result> m_results;
};

TEST_F(UpdateCheck, NewerVersionIsReported)
{
    serve("[product]\nversion= 1.9.0 \nlinkurl_English=https://shop.test/get\n[describe]\nEnglish=New things\n");
    const Result result = check();
    EXPECT_EQ(result.version, QStringLiteral("1.9.0"));
    EXPECT_EQ(result.content, QStringLiteral("New things"));
    EXPECT_EQ(result.url, QStringLiteral("https://shop.test/get"));
    EXPECT_TRUE(result.important);
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(",").toStdString();

    // A page that is not https is not offered; the download page is.
    serve("[product]\nversion=1.9.1\nlinkurl_English=http://shop.test/get\n");
    // The fallback page is built from the configured server address, not taken from the file.
    EXPECT_EQ(check().url, m_server->baseUrl() + "/download/korvanta-update.html");

    serve("[product]\nversion=1.8.8.0\n");
    EXPECT_EQ(check().version, QStringLiteral("1.8.8.0"));
}

TEST_F(UpdateCheck, NothingNewerAndFailuresGiveTheEmptyResult)
{
    serve("[product]\nversion=1.8.8\n");
    Result result = check();
    EXPECT_TRUE(result.version.isEmpty());
    // The empty result is not important, although a file without that entry counts as important.
    EXPECT_FALSE(result.important);

    CapturedMessages log;
    m_server->route("/update/recorder.ini", [](const Server::Request&) { return Server::text(404, "no"); });
    result = check();
    EXPECT_TRUE(result.version.isEmpty());
    EXPECT_EQ(log.count(QtWarningMsg, "[QmlHelper] Update check failed:"), 1);
    EXPECT_TRUE(leftovers().isEmpty());

    // Even without an address the result signal arrives, so a waiting caller is not left hanging.
    OkuSettings::instance()->setValue(QmlHelper::updateServerKey(), "");
    result = check();
    EXPECT_TRUE(result.version.isEmpty());
    EXPECT_EQ(log.count(QtWarningMsg, "no https update address set"), 1);
}

TEST_F(UpdateCheck, AFailureIsAnnouncedAfterTheEmptyResult)
{
    // Both handlers write to one list, which records the order of the two signals as well as their
    // number.
    QStringList order;
    QObject::connect(&m_helper, &QmlHelper::checkUpdateResult, &m_context,
                     [&order](QString version) { order.append("result:" + version); });
    // An empty error text would be noted as "failed:", so the expected "failed" also proves that a
    // message came along.
    QObject::connect(&m_helper, &QmlHelper::checkUpdateFailed, &m_context,
                     [&order](QString error) { order.append(error.isEmpty() ? "failed:" : "failed"); });
    // check() returns on the result signal, which comes before the failure signal. Waiting for the
    // check to end and then another 100 ms gives a late or surplus signal time to arrive.
    const auto checkAndSettle = [&] {
        order.clear();
        check();
        m_helper.waitForUpdateCheck();
        TestEnvironment::waitFor([] { return false; }, 100);
        return order;
    };
    serve("[product]\nversion=1.8.8\n");
    EXPECT_EQ(checkAndSettle(), QStringList{"result:"}) << "the same version is no failure";
    serve("[product]\nversion=1.9\n");
    EXPECT_EQ(checkAndSettle(), QStringList{"result:1.9"});
    struct Failure {
        const char* what;
        std::function<void()> arrange;
    };
    // The order matters: the last three cases overwrite the server address and nothing restores it
    // inside the loop, so the cases that need the server come first.
    const Failure failures[] = {
        {"not found", [this] { m_server->route("/update/recorder.ini", [](const Server::Request&) { return Server::text(404, "no"); }); }},
        {"no version in the file", [this] { serve("[describe]\nEnglish=nothing\n"); }},
        {"server down", [this] { OkuSettings::instance()->setValue(QmlHelper::updateServerKey(), "https://127.0.0.1:1"); }},
        {"no address", [] { OkuSettings::instance()->setValue(QmlHelper::updateServerKey(), ""); }},
        {"plain http", [this] { OkuSettings::instance()->setValue(QmlHelper::updateServerKey(), "http://127.0.0.1:1"); }},
    };
    for (const Failure& failure : failures) {
        failure.arrange();
        EXPECT_EQ(checkAndSettle(), (QStringList{"result:", "failed"})) << failure.what;
    }
}

TEST_F(UpdateCheck, ACheckWhileOneRunsIsIgnored)
{
    // The 22 bytes go out in six pieces of up to 4 bytes with 30 ms delays, which keeps the first
    // check busy while the second call is made.
    m_server->route("/update/recorder.ini", [](const Server::Request&) {
        Server::Response response = Server::text(200, "[product]\nversion=3.0\n");
        response.chunkBytes = 4;
        response.chunkDelayMs = 30;
        return response;
    });
    m_helper.checkUpdate();
    m_helper.checkUpdate();
    ASSERT_TRUE(TestEnvironment::waitFor([this] { return !m_results.isEmpty(); }, 10000));
    m_helper.waitForUpdateCheck();
    // A second result would come after the first, so the count is taken after a further pause.
    TestEnvironment::waitFor([] { return false; }, 200);
    EXPECT_EQ(m_results.size(), 1);
    EXPECT_EQ(m_results.value(0).version, QStringLiteral("3.0"));
    EXPECT_EQ(m_server->count("GET", "/update/recorder.ini"), 1);
}

TEST(UpdateCheckEnd, HelperEndStopsARunningCheck)
{
    ApplicationIdentity::apply();
    Server server(true);
    server.trustInThisProcess();
    // A GET stalls after 5 bytes, so the download cannot finish by itself. Other methods get -1,
    // which sets no stall.
    server.route("/update/recorder.ini", [](const Server::Request& r) {
        Server::Response response = Server::text(200, "[product]\nversion=9.0\n");
        response.stallAfterBytes = r.method == "GET" ? 5 : -1;
        return response;
    });
    OkuSettings::instance()->setValue(QmlHelper::updateServerKey(), server.baseUrl());
    auto helper = std::make_unique<QmlHelper>();
    helper->checkUpdate();
    // Waiting for the request to reach the server makes sure that the helper is destroyed during a
    // transfer, not before it.
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return server.count("GET", "/update/recorder.ini") == 1; }, 5000));
    QElapsedTimer clock;
    clock.start();
    // The destructor has to break off the stalled download instead of waiting for its end, and has
    // to remove the partial file as well.
    helper.reset();
    EXPECT_LT(clock.elapsed(), 3000);
    const QDir runtime(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation));
    EXPECT_TRUE(runtime.entryList({"update*"}, QDir::Files).isEmpty());
}
