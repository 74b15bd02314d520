#pragma once

#include <QMetaType>

// State of the transcriber; travels across the plug-in boundary as its integer value.
enum TranscribeStatus {
    Status_Idle = 0,
    Status_LoadingModel = 1,
    Status_Transcribing = 2,
    Status_Completed = 3,
    Status_Failed = 4,
    Status_Cancelled = 5,
};

Q_DECLARE_METATYPE(TranscribeStatus)
