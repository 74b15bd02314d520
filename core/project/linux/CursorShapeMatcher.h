#pragma once

#include "capture/SerialQueue.h"
#include "capture/StreamCursor.h"
#include "project/linux/CursorThemeShapes.h"

#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace MouseTrack {

// Tells a stream's cursor bitmap by the desktop's cursor theme: the code of the theme picture
// nearest to it within the tolerance, the custom code when none is. Each shape serial is worked
// out once, on the matcher's own thread (the theme's files are read at the first), so the
// tracker's samples only look the answer up.
class CursorShapeMatcher
{
public:
    explicit CursorShapeMatcher(QByteArray theme = CursorThemeShapes::themeOfEnvironment());

    // The code of this shape once it has been told; the first question about a serial queues the
    // work and has no answer yet.
    std::optional<int> code(const StreamCursor::Shape& shape);
    // The code of a picture, worked out on the calling thread.
    static int match(CursorThemeShapes& theme, const QImage& image, const QPoint& hotspot);

private:
    static constexpr std::size_t kMaxRemembered = 1024;
    static constexpr int kLargestBitmap = 256;

    std::mutex m_mutex;
    std::unordered_map<quint64, int> m_codes;
    std::unordered_set<quint64> m_pending;
    CursorThemeShapes m_theme; // used on the queue's thread only
    // Last, so that it finishes its work before the members above go.
    SerialQueue m_queue;
};

} // namespace MouseTrack
