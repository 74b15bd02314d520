#pragma once

#include <QMetaType>
#include <QString>

// One timed piece of recognised text (times in milliseconds from the start of the sound).
struct TranscriptSegment {
    qint64 startMs = 0;
    qint64 endMs = 0;
    QString text;
    float confidence = 1.0f;
};
Q_DECLARE_METATYPE(TranscriptSegment)
