#pragma once

#include <QString>
#include <QtGlobal>

// A speech model in whisper.cpp's file format: one encoder and one decoder layer of width 64
// (about 8 MB), 2-D weights in f16, 1-D and positional tensors in f32, random weights, and a
// multilingual vocabulary holding the tokens the decoder looks up by their text (" ", " -",
// " '"). Only the decoder's output is fixed: it detects English and gives short timed segments
// of the word "the" (about one per four seconds of sound), so a run is quick and always yields
// segments. It recognises nothing, but loads and runs like a real model.
namespace TinyWhisperModel {
// Writes the model to path; the same seed gives the same file. False when it cannot be written.
bool write(const QString& path, quint32 seed = 1);
}
