#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <QtGlobal>

#include <memory>

// Reads the pictures of one PipeWire video stream, such as a screen-cast portal's, with
// libpipewire on a thread of its own: 32-bit BGRx, BGRA, RGBx or RGBA in shared-memory buffers
// (MemFd, MemPtr). Kept as RGB32 pictures, for tests to compare.
class PipeWireFrameReader
{
public:
    PipeWireFrameReader();
    ~PipeWireFrameReader();

    PipeWireFrameReader(const PipeWireFrameReader&) = delete;
    PipeWireFrameReader& operator=(const PipeWireFrameReader&) = delete;

    // Connects through a remote's descriptor (the portal's OpenPipeWireRemote; the reader owns
    // it from now on) to the node; false (status().error says why) when that failed at once.
    bool open(int remoteFd, quint32 node);
    void close();

    struct Status
    {
        int frames = 0;           // pictures received so far
        qint64 firstFrameMs = -1; // from open() to the first picture
        QString format;           // the negotiated "BGRx", "BGRA", "RGBx" or "RGBA"
        QSize size;
        QString bufferType; // "MemFd", "MemPtr", "DmaBuf"
        QString error;      // why the stream failed; empty while it did not
    };

    // The first picture that arrives after the call; null when none came in time or the
    // stream failed.
    QImage waitForFrame(int timeoutMs);
    QImage latestFrame() const;
    Status status() const;

    struct State;

private:
    std::unique_ptr<State> m_state;
};
