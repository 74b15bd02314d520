/*
 * Runs one screen sharing start through the portal, step by step, on the calling thread. The bus
 * and the portal's cached properties are checked first, then CreateSession, SelectSources and
 * Start go out as requests that share one deadline, and OpenPipeWireRemote follows as a plain
 * call. Each step needs the one before it, and the first failure fills error and ends the start.
 * The Grant is filled along the way and owns the session from early on, so an early return gives
 * up that hold on it.
 */
#include "capture/linux/ScreenCastPortal.h"

#include "capture/linux/PortalAccess.h"
#include "capture/linux/PortalBus.h"
#include "capture/linux/PortalNames.h"
#include "capture/linux/PortalRequest.h"
#include "capture/linux/PortalSession.h"
#include "capture/linux/ScreenCastProperties.h"

#include <QDBusObjectPath>
#include <QDebug>

namespace {
using Clock = std::chrono::steady_clock;

constexpr quint32 kPersistUntilRevoked = 2;
constexpr int kRemoteTimeoutMs = 10000;

QDBusMessage screenCastCall(const char* method, const QVariantList& arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(PortalNames::service(), PortalNames::desktopPath(),
                                                       PortalNames::screenCastInterface(), QLatin1String(method));
    call.setArguments(arguments);
    return call;
}

// The failure text of a request that did not succeed; a user's refusal is recorded.
bool succeeded(const PortalRequest::Answer& answer, const char* step, CaptureStreamError* error)
{
    const QString name = QLatin1String(step);
    // Only an answer of kind Responded carries a code to look at; the other two kinds end here. A
    // timeout becomes StartFailed, while a call that failed becomes ContentUnavailable.
    switch (answer.kind) {
    case PortalRequest::Answer::Kind::TimedOut:
        *error = {CaptureStreamError::StartFailed, QStringLiteral("%1 超时，桌面的屏幕共享门户未应答").arg(name)};
        return false;
    case PortalRequest::Answer::Kind::CallFailed:
        *error = {CaptureStreamError::ContentUnavailable, QStringLiteral("%1 调用失败: %2").arg(name, answer.error)};
        return false;
    case PortalRequest::Answer::Kind::Responded:
        break;
    }
    if (answer.code == PortalRequest::kSuccess)
        return true;
    // Only a cancel is recorded as refused. Any other code says that the portal failed, not that
    // the user said no.
    if (answer.code == PortalRequest::kCancelled) {
        PortalAccess::recordRefused();
        *error = {CaptureStreamError::StartFailed,
                  QStringLiteral("用户在桌面的共享选择中取消了屏幕共享（%1 response=1）").arg(name)};
    } else {
        *error = {CaptureStreamError::StartFailed,
                  QStringLiteral("桌面的屏幕共享门户未能完成 %1（response=%2）").arg(name).arg(answer.code)};
    }
    return false;
}

QString sourceName(quint32 type)
{
    return type == ScreenCastProperties::kWindow ? QStringLiteral("窗口") : QStringLiteral("显示器");
}

// Builds the SelectSources options from what the portal offers, and reports through
// cursorAsMetadata which cursor mode was asked for. At version 2 with cursorModes 6 (2 | 4)
// metadata wins; with cursorModes 2 the cursor is embedded in the picture; at version 1 no mode is
// sent and the flag stays false.
QVariantMap selectOptions(const ScreenCastPortal::Selection& selection, const ScreenCastProperties& portal,
                          bool* cursorAsMetadata)
{
    QVariantMap options;
    options.insert(QStringLiteral("types"), selection.sourceType);
    options.insert(QStringLiteral("multiple"), false);
    *cursorAsMetadata = false;
    // Cursor modes came with version 2, kept choices with version 4; older portals refuse
    // options they do not know by closing the session.
    if (portal.version >= 2) {
        if (portal.cursorModes & ScreenCastProperties::kCursorMetadata) {
            options.insert(QStringLiteral("cursor_mode"), ScreenCastProperties::kCursorMetadata);
            *cursorAsMetadata = true;
        } else if (portal.cursorModes & ScreenCastProperties::kCursorEmbedded) {
            options.insert(QStringLiteral("cursor_mode"), ScreenCastProperties::kCursorEmbedded);
        }
    }
    if (portal.version >= 4) {
        options.insert(QStringLiteral("persist_mode"), kPersistUntilRevoked);
        // An empty token means that none is kept, so the option is left out rather than sent
        // empty.
        if (!selection.restoreToken.isEmpty())
            options.insert(QStringLiteral("restore_token"), selection.restoreToken);
    }
    return options;
}
}

std::optional<ScreenCastPortal::Grant> ScreenCastPortal::start(const Selection& selection, CaptureStreamError* error,
                                                               bool* tokenSpent)
{
    *tokenSpent = false;
    const std::shared_ptr<PortalBus> bus = PortalBus::shared();
    if (!bus || !bus->isConnected()) {
        *error = {CaptureStreamError::ContentUnavailable, QStringLiteral("无法连接会话总线")};
        return std::nullopt;
    }
    // May block until the deadline; the time it takes is lost to the steps below, which use the
    // same deadline.
    const ScreenCastProperties portal = ScreenCastProperties::await(selection.deadline);
    if (portal.state != ScreenCastProperties::State::Known) {
        *error = {CaptureStreamError::ContentUnavailable,
                  QStringLiteral("桌面的屏幕共享门户不可用 (%1): %2").arg(PortalNames::service(), portal.error)};
        return std::nullopt;
    }
    // sourceTypes is a set of bits: 3 offers monitors and windows, while 1 offers monitors only,
    // so asking for a window (2) gives 1 & 2 = 0 and fails here, before a session exists or a
    // chooser is shown.
    if (!(portal.sourceTypes & selection.sourceType)) {
        *error = {CaptureStreamError::StartFailed,
                  QStringLiteral("桌面的屏幕共享门户不提供%1来源 (AvailableSourceTypes=%2)")
                      .arg(sourceName(selection.sourceType))
                      .arg(portal.sourceTypes)};
        return std::nullopt;
    }

    Grant grant;
    // The token is chosen here and sent along as session_handle_token, so the session's path is
    // known in advance and listening can begin before the portal creates the session.
    const QString sessionToken = PortalRequest::newToken();
    grant.session = PortalSession::listen(bus, sessionToken);
    if (!grant.session) {
        *error = {CaptureStreamError::ContentUnavailable, QStringLiteral("门户连接的线程未应答")};
        return std::nullopt;
    }
    QVariantMap createOptions;
    createOptions.insert(QStringLiteral("session_handle_token"), sessionToken);
    // The number after the call matches the place of the options map among its arguments: 0 here,
    // 1 for SelectSources and 2 for Start. Keep the two in step when arguments change.
    const PortalRequest::Answer created =
        PortalRequest::send(*bus, screenCastCall("CreateSession", {createOptions}), 0, selection.deadline);
    if (!succeeded(created, "CreateSession", error))
        return std::nullopt;
    // The handle is a string in the portal's answer (an object path in later versions); it
    // must be the session listened to.
    const QVariant given = created.results.value(QStringLiteral("session_handle"));
    // Both forms are unwrapped to the plain path; a missing handle becomes an empty string and
    // fails the comparison below.
    const QString handle = given.userType() == qMetaTypeId<QDBusObjectPath>() ? given.value<QDBusObjectPath>().path()
                                                                               : given.toString();
    if (handle != grant.session->path()) {
        *error = {CaptureStreamError::StartFailed, QStringLiteral("门户返回的会话与请求不符: %1").arg(handle)};
        return std::nullopt;
    }
    const QDBusObjectPath sessionPath(handle);

    // tokenSpent is set before the request goes out, so the token counts as used even if
    // SelectSources then fails or times out. It stays false when the portal is older than version
    // 4 or no token was kept.
    const QVariantMap options = selectOptions(selection, portal, &grant.cursorAsMetadata);
    *tokenSpent = options.contains(QStringLiteral("restore_token"));
    const PortalRequest::Answer selected =
        PortalRequest::send(*bus, screenCastCall("SelectSources", {QVariant::fromValue(sessionPath), options}), 1,
                            selection.deadline);
    if (!succeeded(selected, "SelectSources", error))
        return std::nullopt;

    // The empty string stands for the parent window: none is named. The user's choice happens
    // during this request, so what is left of the deadline is the time there is to choose.
    const PortalRequest::Answer started = PortalRequest::send(
        *bus, screenCastCall("Start", {QVariant::fromValue(sessionPath), QString(), QVariantMap()}), 2, selection.deadline);
    if (!succeeded(started, "Start", error))
        return std::nullopt;
    QString problem;
    const std::optional<ScreenCastStartResults> results = ScreenCastStartResults::parse(started.results, &problem);
    if (!results) {
        *error = {CaptureStreamError::StartFailed, problem};
        return std::nullopt;
    }
    // xdg-desktop-portal-wlr 0.7 calls its monitor streams windows: what was asked for stands.
    if (results->sourceType != 0 && results->sourceType != selection.sourceType) {
        qWarning() << "[Screen][Wayland] 门户返回的来源类型与请求不符，按请求处理: 返回" << results->sourceType << "请求"
                   << selection.sourceType;
    }
    grant.stream = *results;
    // Recorded before the remote is opened: the user has agreed by now, even if OpenPipeWireRemote
    // fails.
    PortalAccess::recordGranted();

    // This method answers directly with the file descriptor instead of through a request, so it is
    // a plain call. Its limit is its own ten seconds, not the selection's deadline.
    const QDBusMessage remote = bus->call(screenCastCall("OpenPipeWireRemote", {QVariant::fromValue(sessionPath), QVariantMap()}),
                                          kRemoteTimeoutMs);
    // An error reply or a wrong number of arguments leaves remote as it was, and a value of
    // another type converts to an invalid descriptor, so the one isValid() check below covers all
    // these cases.
    if (remote.type() == QDBusMessage::ReplyMessage && remote.arguments().size() == 1)
        grant.remote = remote.arguments().at(0).value<QDBusUnixFileDescriptor>();
    if (!grant.remote.isValid()) {
        *error = {CaptureStreamError::StartFailed,
                  QStringLiteral("OpenPipeWireRemote 失败: %1").arg(remote.errorMessage().isEmpty()
                                                                           ? QStringLiteral("no file descriptor")
                                                                           : remote.errorMessage())};
        return std::nullopt;
    }
    qInfo() << "[Screen][Wayland] 门户会话已开始:" << handle << "node=" << grant.stream.nodeId
            << "cursorAsMetadata=" << grant.cursorAsMetadata << "restoreToken=" << !grant.stream.restoreToken.isEmpty();
    return grant;
}
