#pragma once

#include <QMetaType>
#include <QString>

// Options of one transcription. The transcriber plug-in declares the same record; only
// language and threadCount are read, the other fields keep their values across the boundary.
struct TranscribeConfig {
    QString reservedText;
    QString language = QStringLiteral("auto");
    bool reservedFlag1 = false;
    qint32 threadCount = 4;
    qint32 reservedInt1 = 5000;
    qint32 reservedInt2 = 42;
    float reservedFloat = 0.2f;
    bool reservedFlag2 = true;
};

Q_DECLARE_METATYPE(TranscribeConfig)
