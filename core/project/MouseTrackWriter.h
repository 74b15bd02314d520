#pragma once

#include "project/MouseTrackCodes.h"
#include "project/MouseTrackData.h"

#include <QIODevice>
#include <QMap>
#include <QString>

namespace MouseTrack {

// Writes track files. A file is replaced only when the new one was written completely.
class MouseTrackWriter
{
public:
    // Appends the format's extension unless the path already ends with it (any case).
    bool write(const MouseTrackData& track, const QString& path, OutputFormat format);
    static QString extension(OutputFormat format);
    bool writeBinary(const MouseTrackData& track, const QString& path);
    bool writeJson(const MouseTrackData& track, const QString& path, bool compact);
    // One file "<basePath>_screen<N>" per track that has points; returns how many were written.
    int writeMultiple(const QMap<int, MouseTrackData*>& tracks, const QString& basePath, OutputFormat format);

    QString errorString() const { return m_errorString; }
    QString lastWrittenPath() const { return m_lastWrittenPath; }

private:
    bool replaceFile(const QString& path, const QByteArray& bytes);
    bool fail(const QString& message);

    QString m_errorString;
    QString m_lastWrittenPath;
};

} // namespace MouseTrack
