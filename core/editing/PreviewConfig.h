#pragma once

#include "editing/AudioPlayerConfig.h"
#include "editing/PlaybackClock.h"

#include <QSharedPointer>

class RecordMetadata;

// What the preview engine opens.
struct PreviewConfig {
    QSharedPointer<RecordMetadata> metadata;
    // 0: the per-layer peek decoders are opened at set-up; otherwise they are made unopened.
    int previewMode = 0;
    // Where the sound goes (tests use the null device or pump the requests themselves).
    AudioPlayerConfig::Backend audioBackend = AudioPlayerConfig::Backend::System;
    // Where the clock's wall time comes from; empty: the system clock.
    PlaybackClock::TimeSource timeSource;
    // 1: the GPU compositor; anything else: the processor's.
    int composeMode = 1;
};
