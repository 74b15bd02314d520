#pragma once

#include "project/MouseTrackCodes.h"
#include "project/MouseTrackData.h"

#include <QString>

#include <map>
#include <memory>

namespace MouseTrack {

// Reads track files of either form. Never throws: a track that cannot be read is null, and
// errorString() says why (it is not cleared by a later success).
class MouseTrackReader
{
public:
    static OutputFormat detectFormat(const QString& path);

    std::unique_ptr<MouseTrackData> read(const QString& path);
    std::unique_ptr<MouseTrackData> readJson(const QString& path);
    std::unique_ptr<MouseTrackData> readBinary(const QString& path);
    // Every "<base name>_screen<N><extension>" beside basePath, by screen index.
    std::map<int, std::unique_ptr<MouseTrackData>> readMultiple(const QString& basePath, OutputFormat format);

    bool validate(const QString& path);
    MouseTrackHeader readHeader(const QString& path);

    QString errorString() const { return m_errorString; }

private:
    std::unique_ptr<MouseTrackData> fail(const QString& message);

    QString m_errorString;
};

} // namespace MouseTrack
