#pragma once

#include "TranscriptResult.h"

#include <QString>

// Writes the segments of a result as an SRT or a WebVTT subtitle file. The file is replaced
// only when everything was written; a symbolic link at the path is replaced, not followed.
class TranscriptWriter {
public:
    enum class Format { Srt, WebVtt };

    static bool write(const TranscriptResult& result, const QString& path, Format format);
    // hh:mm:ss,mmm (SRT) or hh:mm:ss.mmm (WebVTT); hours may take more than two digits.
    static QString formatTime(qint64 ms, Format format);
};
