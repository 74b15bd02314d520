#pragma once

#include <QByteArray>

namespace MouseTrack {

// Cursor-type code of a cursor's X name: the cursor-font names (left_ptr, xterm, hand2 …)
// and the CSS names that cursor themes and toolkits use (text, pointer, grab …). Only the
// shapes the editor draws differently are told apart; every other name is an arrow.
class X11CursorNames
{
public:
    static int cursorType(const QByteArray& name);
};

} // namespace MouseTrack
