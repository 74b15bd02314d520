#pragma once

#include "subtitles/TranscriptSegment.h"

#include <QList>
#include <QMetaType>
#include <QString>

// The outcome of one transcription, as the transcriber plug-in hands it over.
struct TranscriptResult {
    QList<TranscriptSegment> segments;
    QString language;
    QString fullText;
    qint64 durationMs = 0;
    bool success = false;
    QString errorMessage;
};

Q_DECLARE_METATYPE(TranscriptResult)
