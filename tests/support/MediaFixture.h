#pragma once

#include <QColor>
#include <QSize>
#include <QString>

// Small media files made with the ffmpeg command line from its test sources, and speech.
namespace MediaFixture {
// H.264 MP4 of a moving test pattern. Presets slower than "ultrafast" reorder frames.
bool makeVideo(const QString& path, double seconds = 2.0, QSize size = QSize(320, 240), int fps = 30,
               const QString& preset = QStringLiteral("ultrafast"));
// AAC .m4a (or any container the suffix names) of a sine tone.
bool makeAudio(const QString& path, double seconds = 2.0, double frequencyHz = 440.0,
               int sampleRate = 48000, int channels = 2);
// A still picture of one colour in the format its suffix names (png, jpg, bmp, webp, ...).
bool makePicture(const QString& path, const QColor& color, QSize size = QSize(64, 36));
// WAV of the text spoken by espeak-ng (22.05 kHz mono); when minSeconds is given, the speech
// is repeated and cut to last exactly that long.
bool makeSpeech(const QString& path, const QString& text, double minSeconds = 0.0);
}
