#pragma once

#include "project/SubtitleMetadata.h"

#include <QSharedPointer>
#include <QString>

class RecordMetadata;

// What a frame composer makes: the project, the output's size, rate and quality, and where
// the export goes.
struct ComposerConfig {
    QSharedPointer<RecordMetadata> metadata;
    int width = 1920;
    int height = 1080;
    int fps = 60;
    int videoBitRate = 30000000;
    int audioBitRate = 192000;
    int quality = 1; // 0 best … 3 smallest
    QString outputPath; // a file, or a folder for "<project name>.mp4"
    float cursorScale = 3.0f;
    int composeMode = 1; // 1: the GPU compositor; anything else: the processor's
    SubtitleMetadata subtitle;
};
