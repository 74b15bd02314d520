#pragma once

#include <QRect>
#include <QString>

// The still picture of a finished recording: the first frame of its first screen layer's
// video, cropped to that layer's region, at most 640 pixels wide, as "thumbnail.jpg" in
// the assets folder. Best effort: failures are logged and give no picture.
class RecordingThumbnail
{
public:
    static constexpr int kMaxWidth = 640;

    RecordingThumbnail() = delete;

    // The written file's path, or empty. A valid region crops the picture first.
    static QString generate(const QString& videoPath, const QRect& region, const QString& folder);
    // Sets "thumbnailPath" in a saved project file, keeping every other key. False, silently,
    // when the file is missing, is not a JSON object or cannot be replaced; it is then left
    // exactly as it was.
    static bool writeIntoProject(const QString& projectPath, const QString& thumbnailPath);
};
