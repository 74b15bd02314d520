#pragma once

#include <QString>

// Lines of an SRT file that the reader could not take as a cue (a hand-edited time, an empty
// cue), kept so that saving the cues writes them back where they stood.
struct SrtForeignBlock {
    int beforeCue = 0; // the index of the read cue that followed them (the count at the end)
    QString text; // the lines as they were, LF-joined, without blank lines around them
};
