// On X11 the name of the cursor the server shows stands in for the accessibility element
// under the pointer: toolkits name their cursors after the element (a text beam over text,
// a hand over links). Asking for it transfers the cursor image too, so the answer is cached
// for 100 ms while the pointer stays within 8 pixels, as the accessibility query is.
#include "project/AccessibilityCursorCache.h"
#include "project/CursorTypeDetection.h"
#include "project/MouseTrackCodes.h"
#include "project/linux/X11CursorNames.h"
#include "project/linux/X11PointerQuery.h"

#include <QMutex>

#include <chrono>

namespace MouseTrack {

namespace {

QMutex cacheMutex;
AccessibilityCursorCache cache;

qint64 monotonicNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

int detectCursorType(bool buttonPressed)
{
    X11PointerQuery& query = X11PointerQuery::instance();
    std::optional<QPointF> location;
    if (const std::optional<X11PointerQuery::Pointer> pointer = query.pointer())
        location = QPointF(pointer->rootPos);
    const qint64 now = monotonicNs();
    QMutexLocker lock(&cacheMutex);
    if (!cache.isFreshFor(location, now)) {
        const std::optional<QByteArray> name = query.cursorName();
        cache.store(quint8(name ? X11CursorNames::cursorType(*name) : CursorType_Arrow), name.has_value(),
                    location, now);
    }
    const bool known = cache.decided;
    const int code = cache.code;
    lock.unlock();

    if (!known)
        return buttonPressed ? CursorType_ClosedHand : CursorType_Arrow;
    if (code == CursorType_OpenHand && buttonPressed)
        return CursorType_ClosedHand;
    return code;
}

} // namespace MouseTrack
