#pragma once

#include "TranscriptSegment.h"

#include <QList>
#include <QMetaType>
#include <QString>

// The outcome of one transcription.
struct TranscriptResult {
    QList<TranscriptSegment> segments; // non-empty texts, in recognition order
    QString language;                  // short code, or "unknown"
    QString fullText;                  // segment texts joined by single blanks
    qint64 durationMs = 0;             // length of the decoded sound
    bool success = false;
    QString errorMessage;
};
Q_DECLARE_METATYPE(TranscriptResult)
