#pragma once

#include <QColor>
#include <QRect>
#include <QString>

// A project recorded by the recording engine: the first display for about that long, with a
// grey window over most of it and, when a colour is given, a window of that colour in front at
// that place (global coordinates).
namespace EngineRecording {
// The project file's path, or empty on failure.
QString recordDisplay(const QString& outputDir, int ms, const QColor& windowColor = QColor(),
                      const QRect& windowGeometry = QRect());
}
