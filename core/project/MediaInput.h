#pragma once

#include <QString>

struct AVFormatContext;

// Opens a media file that a project names for reading. Only local files of the MP4 family are
// accepted: the path is handed to FFmpeg as a file: URL with the file protocol alone and the
// MP4 demuxer alone allowed, so a project file that names something else (a URL, a device, a
// playlist that pulls in other files) opens nothing.
class MediaInput
{
public:
    enum class Kind {
        Recording, // the MP4 family alone
        RecordingOrWave, // also WAV, the form of the mixes made for captions
    };

    // FFmpeg's code: 0 with *context set, or negative with *context null.
    static int open(AVFormatContext** context, const QString& path, Kind kind = Kind::Recording);
};
