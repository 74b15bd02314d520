// The ScreenCast portal's road, against the test portal on a bus of the test's own: the session
// from CreateSession to OpenPipeWireRemote and its Close, the options asked for as the portal
// offers them, restore tokens, refusals, and the portal ending the session.
#include "TestEnvironment.h"
#include "TestPortal.h"
#include "capture/linux/PortalAccess.h"
#include "capture/linux/PortalSession.h"
#include "capture/linux/ScreenCastPortal.h"
#include "capture/linux/ScreenCastProperties.h"

#include <QDBusArgument>
#include <QLocalServer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>

namespace {
using namespace std::chrono_literals;

// Where OpenPipeWireRemote connects: a socket that takes connections is all the road needs.
struct RemoteSocket
{
    // Declared before the server, so it is destroyed after it: the socket is closed before its
    // directory is removed.
    QTemporaryDir folder;
    QLocalServer server;
    // PipeWire clients look for a socket of this name in their runtime directory, and startPortal
    // hands the folder to the portal as that directory.
    RemoteSocket() { server.listen(folder.filePath(QStringLiteral("pipewire-0"))); }
};

RemoteSocket& remoteSocket()
{
    // Made at the first call and kept until the process ends, so every portal started here points
    // at the same listening socket.
    static RemoteSocket socket;
    return socket;
}

// Starts the portal with that offer and waits until the program's reading of it has caught up
// (a portal that comes anew is read anew).
void startPortal(TestPortal& portal, TestPortal::Offer offer)
{
    // The offer is taken by value, so this changes only the copy and the caller's offer stays as
    // it was.
    offer.pipewireRuntimeDir = remoteSocket().folder.path();
    QString error;
    ASSERT_TRUE(portal.start(offer, &error)) << error.toStdString();
    // Known alone would not do: when a portal is started again with another offer, the properties
    // read from the earlier one may still stand. Going from cursor modes 7 to 3, for example, the
    // wait ends only once 3 is read.
    ASSERT_TRUE(TestEnvironment::waitFor([&] {
        const ScreenCastProperties read = ScreenCastProperties::current();
        return read.state == ScreenCastProperties::State::Known && read.version == offer.version
            && read.cursorModes == offer.cursorModes && read.sourceTypes == offer.sourceTypes;
    }, 10000));
}

// One start with a deadline 20 s from the call. An empty token asks for a new choice. On failure
// the result is empty and the reason is in error; tokenSpent, where given, is written either way.
std::optional<ScreenCastPortal::Grant> startCast(quint32 sourceType, const QString& token, CaptureStreamError* error,
                                                 bool* tokenSpent = nullptr)
{
    ScreenCastPortal::Selection selection;
    selection.sourceType = sourceType;
    selection.restoreToken = token;
    selection.deadline = std::chrono::steady_clock::now() + 20s;
    bool spent = false;
    auto grant = ScreenCastPortal::start(selection, error, &spent);
    if (tokenSpent)
        *tokenSpent = spent;
    return grant;
}

// The options the portal received with SelectSources. The map lies nested in the portal's state
// and has to be unpacked from its D-Bus form; an option that was not sent is simply missing from
// it.
QVariantMap selectOptions(TestPortal& portal)
{
    return qdbus_cast<QVariantMap>(portal.state().value(QStringLiteral("select_options")));
}
}

TEST(ScreenCastPortal, OneSessionFromCreateToRemoteClosedByItsLastOwner)
{
    TestPortal portal;
    startPortal(portal, {});
    // A position away from the origin, so that a lost position cannot pass for a real one.
    portal.setStream(42, QPoint(1920, 0), QSize(1920, 1080));
    CaptureStreamError error;
    std::optional<ScreenCastPortal::Grant> grant = startCast(1, QString(), &error);
    ASSERT_TRUE(grant) << error.description.toStdString();
    EXPECT_EQ(grant->stream.nodeId, 42u);
    EXPECT_EQ(grant->stream.position, QPoint(1920, 0));
    EXPECT_EQ(grant->stream.size, QSize(1920, 1080));
    EXPECT_EQ(grant->stream.sourceType, 1u);
    EXPECT_TRUE(grant->stream.restoreToken.startsWith(QStringLiteral("restore-")));
    EXPECT_TRUE(grant->remote.isValid());
    EXPECT_TRUE(grant->cursorAsMetadata);
    EXPECT_EQ(portal.stateValue("sessions_created"), 1u);
    EXPECT_EQ(portal.stateValue("sessions_open"), 1u);
    const QVariantMap options = selectOptions(portal);
    EXPECT_EQ(options.value(QStringLiteral("types")).toUInt(), 1u);
    EXPECT_EQ(options.value(QStringLiteral("multiple")).toBool(), false);
    // Without a token the key is left out altogether, not sent as an empty string.
    EXPECT_FALSE(options.contains(QStringLiteral("restore_token")));

    // The grant holds the session, and dropping it is what closes it: no close() is called here.
    // The portal hears of it over the bus, hence the wait before the counts are read.
    grant.reset();
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return portal.stateValue("closed_by_client") == 1; }, 10000));
    EXPECT_EQ(portal.stateValue("sessions_open"), 0u);
}

TEST(ScreenCastPortal, OptionsFollowWhatThePortalOffers)
{
    struct Case {
        const char* name;
        quint32 cursorModes;
        quint32 version;
        int cursorMode; // -1: not asked
        int persistMode;
        bool metadata;
    };
    // The best cursor mode on offer is asked for: 7 contains 4 (metadata), 3 goes no higher than 2
    // (embedded), and with 1 alone nothing is asked. The version decides too: at version 1 the
    // modes are ignored even though 7 is offered, and at version 3 persist_mode is not sent.
    const Case cases[] = {
        {"metadata offered", 7, 4, 4, 2, true},
        {"embedded, no metadata", 3, 4, 2, 2, false},
        {"hidden only", 1, 4, -1, 2, false},
        {"no kept choices before version 4", 7, 3, 4, -1, true},
        {"no cursor modes before version 2", 7, 1, -1, -1, false},
    };
    TestPortal portal;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestPortal::Offer offer;
        offer.cursorModes = c.cursorModes;
        offer.version = c.version;
        startPortal(portal, offer);
        portal.setStream(7, QPoint(), QSize(640, 480));
        CaptureStreamError error;
        // Every case passes a token, so whether restore_token is sent depends on the portal's
        // version alone.
        const std::optional<ScreenCastPortal::Grant> grant = startCast(1, QStringLiteral("restore-none"), &error);
        ASSERT_TRUE(grant) << error.description.toStdString();
        const QVariantMap options = selectOptions(portal);
        // The default of -1 tells an option that was not sent from one sent as 0.
        EXPECT_EQ(options.value(QStringLiteral("cursor_mode"), -1).toInt(), c.cursorMode);
        EXPECT_EQ(options.value(QStringLiteral("persist_mode"), -1).toInt(), c.persistMode);
        EXPECT_EQ(options.contains(QStringLiteral("restore_token")), c.persistMode > 0);
        EXPECT_EQ(grant->cursorAsMetadata, c.metadata);
        // Where no persist mode was asked for, the portal gives no token back.
        EXPECT_EQ(grant->stream.restoreToken.isEmpty(), c.persistMode < 0);
    }
}

TEST(ScreenCastPortal, ARestoreTokenStandsForTheChoiceOnce)
{
    TestPortal portal;
    startPortal(portal, {});
    portal.setStream(9, QPoint(), QSize(800, 600));
    CaptureStreamError error;
    // Starts as true, so that the check below shows it was really set to false.
    bool spent = true;
    const std::optional<ScreenCastPortal::Grant> first = startCast(1, QString(), &error, &spent);
    ASSERT_TRUE(first);
    EXPECT_FALSE(spent);
    EXPECT_EQ(portal.stateValue("chooser_calls"), 1u);
    const std::optional<ScreenCastPortal::Grant> second = startCast(1, first->stream.restoreToken, &error, &spent);
    ASSERT_TRUE(second);
    EXPECT_TRUE(spent);
    EXPECT_EQ(portal.stateValue("chooser_calls"), 1u) << "the token stood for the choice";
    EXPECT_FALSE(second->stream.restoreToken.isEmpty());
    // Each grant brings a token of its own, so a caller has to keep the newest one: the token just
    // used no longer stands for a choice.
    EXPECT_NE(second->stream.restoreToken, first->stream.restoreToken);
    const std::optional<ScreenCastPortal::Grant> third = startCast(1, first->stream.restoreToken, &error);
    ASSERT_TRUE(third);
    EXPECT_EQ(portal.stateValue("chooser_calls"), 2u) << "a used token shows the chooser again";
}

TEST(ScreenCastPortal, RefusalsAndFailuresSayWhy)
{
    struct Case {
        const char* name;
        quint32 sourceTypes;
        quint32 askFor;
        // The portal's response to Start: 1 for cancelled, 2 for failed; 0 leaves the chooser to
        // its usual answer.
        uint chooserAnswer;
        bool portalRuns;
        CaptureStreamError::Kind kind;
        // Only the beginning of the description, in UTF-8; more may follow it.
        const char* text;
    };
    // In the window case the portal offers 1 and 2 is asked for; they share no bit, so the start
    // is refused with the offered value in the text.
    const Case cases[] = {
        {"the user cancelled", 3, 1, 1, true, CaptureStreamError::StartFailed, "用户在桌面的共享选择中取消了屏幕共享（Start response=1）"},
        {"the portal failed", 3, 1, 2, true, CaptureStreamError::StartFailed, "桌面的屏幕共享门户未能完成 Start（response=2）"},
        {"no window source", 1, 2, 0, true, CaptureStreamError::StartFailed, "桌面的屏幕共享门户不提供窗口来源 (AvailableSourceTypes=1)"},
        {"no portal", 3, 1, 0, false, CaptureStreamError::ContentUnavailable, "桌面的屏幕共享门户不可用 (org.freedesktop.portal.Desktop)"},
    };
    TestPortal portal;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestPortal::Offer offer;
        offer.sourceTypes = c.sourceTypes;
        startPortal(portal, offer);
        // The portal is started first and then taken away, so the case covers one that vanishes.
        // Without the wait, the start could still go by the properties read while it ran.
        if (!c.portalRuns) {
            portal.stop();
            ASSERT_TRUE(TestEnvironment::waitFor(
                [] { return ScreenCastProperties::current().state != ScreenCastProperties::State::Known; }, 10000));
        }
        portal.setStream(5, QPoint(), QSize(640, 480));
        if (c.chooserAnswer)
            portal.answerNextChooser(c.chooserAnswer);
        CaptureStreamError error;
        EXPECT_FALSE(startCast(c.askFor, QString(), &error));
        EXPECT_EQ(error.kind, c.kind);
        EXPECT_TRUE(error.description.startsWith(QString::fromUtf8(c.text))) << error.description.toStdString();
        if (c.chooserAnswer == 1)
            EXPECT_EQ(PortalAccess::state(), ScreenCapture::AccessState::Denied);
        // The failed start closes its session over the bus, so the count may drop a little later.
        // A stopped portal has no count to ask for.
        if (c.portalRuns)
            EXPECT_TRUE(TestEnvironment::waitFor([&] { return portal.stateValue("sessions_open") == 0; }, 10000))
                << "a failed start leaves no session open";
    }
    // The last case left the portal stopped, so it is started anew. The successful start must also
    // lift the Denied that the cancelled case brought.
    startPortal(portal, {});
    portal.setStream(5, QPoint(), QSize(640, 480));
    CaptureStreamError error;
    EXPECT_TRUE(startCast(1, QString(), &error));
    EXPECT_EQ(PortalAccess::state(), ScreenCapture::AccessState::Granted);
}

TEST(ScreenCastPortal, WhatThePortalSaysOfTheStreamIsChecked)
{
    TestPortal portal;
    startPortal(portal, {});
    CaptureStreamError error;
    // The position is sent in a wrong type while the size is good: the start must succeed and drop
    // only the position.
    portal.setStream(11, QPoint(5, 6), QSize(320, 200), TestPortal::GiveMalformedPosition | TestPortal::GiveSize);
    std::optional<ScreenCastPortal::Grant> grant = startCast(1, QString(), &error);
    ASSERT_TRUE(grant);
    EXPECT_FALSE(grant->stream.position) << "a position of the wrong type counts as none";
    EXPECT_EQ(grant->stream.size, QSize(320, 200));
    // Node id 0 is no usable stream, so here the whole start fails, unlike with a bad position.
    portal.setStream(0, QPoint(), QSize(320, 200));
    EXPECT_FALSE(startCast(1, QString(), &error));
    EXPECT_TRUE(error.description.startsWith(QStringLiteral("门户返回的流无效"))) << error.description.toStdString();
}

// Two sessions, one closed by the program and one by the portal; only the second may call its
// handler.
TEST(ScreenCastPortal, ThePortalEndingTheSessionIsHeardOnce)
{
    TestPortal portal;
    startPortal(portal, {});
    portal.setStream(12, QPoint(), QSize(320, 200));
    CaptureStreamError error;
    std::optional<ScreenCastPortal::Grant> ended = startCast(1, QString(), &error);
    std::optional<ScreenCastPortal::Grant> closedFirst = startCast(1, QString(), &error);
    ASSERT_TRUE(ended && closedFirst);
    // Atomic, so that the counts can be read here whichever thread the handlers run on.
    std::atomic<int> endedCalls{0};
    std::atomic<int> closedFirstCalls{0};
    ended->session->setClosedHandler([&] { ++endedCalls; });
    closedFirst->session->setClosedHandler([&] { ++closedFirstCalls; });
    closedFirst->session->close();
    // The portal must have taken in the program's close first, else closeSessions could still
    // count two sessions.
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return portal.stateValue("sessions_open") == 1; }, 10000));
    EXPECT_EQ(portal.closeSessions(), 1u);
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return endedCalls == 1; }, 10000));
    EXPECT_TRUE(ended->session->closedByPortal());
    // The wait above ends at the first call; this leaves time for a second one, or one for the
    // other session, to show.
    QTest::qWait(100);
    EXPECT_EQ(endedCalls.load(), 1);
    EXPECT_EQ(closedFirstCalls.load(), 0) << "a session the program closed is not ended again";
}
