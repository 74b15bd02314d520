#pragma once

#include <QString>

class WhisperTranscriber;

// What the plug-in's opaque handle points to: the owner of the one transcriber it hands out.
class TranscriberPlugin {
public:
    TranscriberPlugin();
    ~TranscriberPlugin();
    TranscriberPlugin(const TranscriberPlugin&) = delete;
    TranscriberPlugin& operator=(const TranscriberPlugin&) = delete;

    WhisperTranscriber* transcriber() const { return m_transcriber; }
    bool isAvailable() const { return m_transcriber != nullptr; }
    QString version() const;

private:
    WhisperTranscriber* m_transcriber = nullptr;
};
