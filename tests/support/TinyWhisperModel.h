#pragma once

#include <QString>
#include <QtGlobal>

// A speech model in whisper.cpp's file format with random weights: one encoder and one
// decoder layer of width 64 (about 8 MB), 2-D weights in f16, the rest in f32, and a
// multilingual vocabulary that holds the tokens the decoder looks up by their text.
// It recognises nothing, but loads and runs like a real model and yields timed segments.
namespace TinyWhisperModel {
// Writes the model to path; the same seed gives the same file. False when it cannot be written.
bool write(const QString& path, quint32 seed = 1);
}
