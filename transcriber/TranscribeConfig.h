#pragma once

#include <QMetaType>
#include <QString>

// Options of one transcription. Crosses the plug-in boundary by its metatype name, so the
// core library and the plug-in compile this same declaration; the reserved fields are carried
// across unchanged and read by neither side.
struct TranscribeConfig {
    QString reservedText;
    QString language = QStringLiteral("auto"); // "auto" lets the recogniser detect it
    bool reservedFlag1 = false;
    qint32 threadCount = 4;                    // below 1 means 4
    qint32 reservedInt1 = 5000;
    qint32 reservedInt2 = 42;
    float reservedFloat = 0.2f;
    bool reservedFlag2 = true;
};
Q_DECLARE_METATYPE(TranscribeConfig)
