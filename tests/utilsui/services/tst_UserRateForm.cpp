/*
 * Checks a user rating first as bytes and then on the wire. UserRateForm builds the body and the
 * address, and QmlHelper::sendUserRate() posts them to the server named in the settings. Sending
 * is asynchronous, so the second test reads the outcome from the log and the request from a local
 * server. It changes the settings step by step, from no address through plain http to https, so
 * its steps depend on their order.
 */
#include "services/ApplicationIdentity.h"
#include "services/OkuSettings.h"
#include "services/QmlHelper.h"
#include "services/UserRateForm.h"

#include "CapturedMessages.h"
#include "LoopbackHttpServer.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

using Server = LoopbackHttpServer;

TEST(UserRateForm, BodyBytes)
{
    const QString text600(600, QLatin1Char('t'));
    const QString mail20 = QStringLiteral("abcdefgh@example.com");
    struct Case {
        int rate;
        QString text;
        QString mail;
        QByteArray feedback;
    };
    // The mail address follows the text in parentheses, and both together are held to 499
    // characters before encoding. A mail of 20 takes 22 with its parentheses, so 600 letters are
    // cut to 477. A mail of 497 fills the limit by itself, and the text x is dropped. A plus sign
    // must become %2B, because form decoding would read a bare one as a space.
    const Case cases[] = {
        {4, "", "", ""},
        {5, "a+b & c=d \xC3\xBC", "", "a%2Bb%20%26%20c%3Dd%20%C3%BC"},
        {1, QString::fromUtf8("gut \xC3\xBC"), "m@x.de", "gut%20%C3%BC%28m%40x.de%29"},
        {3, text600, mail20, QByteArray(477, 't') + "%28abcdefgh%40example.com%29"},
        {0, "x", QString(497, QLatin1Char('m')), "%28" + QByteArray(497, 'm') + "%29"},
    };
    for (const Case& c : cases) {
        const QByteArray body = UserRateForm::body(c.rate, c.text, c.mail, "u1", "1.8.8");
        EXPECT_EQ(body, "uid=u1&version=pro&number=1.8.8&rate=" + QByteArray::number(c.rate)
                            + "&feedback=" + c.feedback + "&product=Tollvane_korvanta_mac")
            << c.rate;
    }
    // Here the length is that of the unencoded text; in the body the parentheses and the @ sign
    // take three bytes apiece.
    EXPECT_EQ(UserRateForm::feedback(text600, mail20).size(), 477 + 22);
    // Without a server the address is invalid, which a sender can test before posting.
    EXPECT_FALSE(UserRateForm::address("", "p").isValid());
    EXPECT_EQ(UserRateForm::address("https://stats.test", "77").toString(),
              QStringLiteral("https://stats.test/product/index.php/?a=statistics&p_type=m_Tollvane_user_rate&pid=77"));
}

TEST(UserRateForm, PostedToTheConfiguredAddress)
{
    ApplicationIdentity::apply();
    Server server(true);
    ASSERT_TRUE(server.isListening());
    server.trustInThisProcess();
    server.route("/product/index.php/", [](const Server::Request&) { return Server::text(200, "SECRET-RESPONSE"); });
    QmlHelper helper;
    CapturedMessages log;

    // No address set: nothing is sent.
    helper.sendUserRate(4, "x", "", "u1");
    EXPECT_EQ(log.count(QtWarningMsg, "[sendUserRate] failed, error:"), 1);

    // A plain http address: the id and the feedback do not go out in the clear.
    Server plain(false);
    ASSERT_TRUE(plain.isListening());
    plain.route("/product/index.php/", [](const Server::Request&) { return Server::text(200, "ok"); });
    OkuSettings::instance()->setValue(QmlHelper::statisticsServerKey(), plain.baseUrl());
    OkuSettings::instance()->setValue(QmlHelper::statisticsProductIdKey(), "9");
    helper.sendUserRate(4, "write to me@example.org", "me@example.org", "u1");
    EXPECT_EQ(log.count(QtWarningMsg, "[sendUserRate] failed, error: not an https address: " + plain.baseUrl()), 1);
    // A request sent by mistake would arrive later, so the server gets 300 ms before its list is
    // checked.
    TestEnvironment::waitFor([] { return false; }, 300);
    EXPECT_TRUE(plain.requests().isEmpty());
    // The feedback holds this mail address too, so neither it nor the mail field may reach the
    // warnings.
    EXPECT_EQ(log.count(QtWarningMsg, "me@example.org"), 0);

    OkuSettings::instance()->setValue(QmlHelper::statisticsServerKey(), server.baseUrl());
    OkuSettings::instance()->setValue(QmlHelper::statisticsProductIdKey(), "9");
    helper.sendUserRate(4, "", "", "u1");
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return log.count(QtDebugMsg, "[sendUserRate] success") == 1; }, 5000));
    ASSERT_EQ(server.requests().size(), 1);
    const Server::Request request = server.requests().first();
    EXPECT_EQ(request.method, QByteArray("POST"));
    // The product id travels in the query, while the user id and the rating stay in the body.
    EXPECT_EQ(request.path, QByteArray("/product/index.php/?a=statistics&p_type=m_Tollvane_user_rate&pid=9"));
    EXPECT_EQ(request.headers.value("content-type"), QByteArray("application/x-www-form-urlencoded"));
    // Empty feedback still sends its field, and the number equals the version set by
    // ApplicationIdentity::apply().
    EXPECT_EQ(request.body, QByteArray("uid=u1&version=pro&number=1.8.8&rate=4&feedback=&product=Tollvane_korvanta_mac"));
    EXPECT_EQ(log.count(QtDebugMsg, "SECRET-RESPONSE"), 0) << "the answer is not logged whole";

    // Setting the route again replaces the answer for the same path, so the next rating meets a
    // server error.
    server.route("/product/index.php/", [](const Server::Request&) { return Server::text(500, "bad"); });
    helper.sendUserRate(2, "", "", "u1");
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return log.count(QtWarningMsg, "[sendUserRate] failed, error:") == 2; }, 5000));
}
