#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <memory>
#include <optional>

// A video node of the test's own, as a compositor's screen cast is: a PipeWire output stream
// that drives its graph and sends a new picture only when the test pushes one, in shared-memory
// buffers it allocates (memfd), with the cursor beside the picture where asked. Like a
// compositor it sends its current picture again to buffers made anew and to a link that starts
// streaming. A test portal hands its node to the program; tests connect a capture stream to it
// directly.
class PipeWireTestSource
{
public:
    enum class PixelFormat { BGRx, BGRA, RGBx, RGBA };
    // LinearDmaBuf hands the same memory over as a DMA-BUF of the linear layout (these machines
    // have no graphics device to make real ones with); TiledDmaBuf offers a tiled layout only,
    // which nothing here can read, and never gets to send.
    enum class Memory { MemFd, LinearDmaBuf, TiledDmaBuf };
    // What a pushed buffer carries: a picture, nothing (a cursor update alone), or a picture
    // marked corrupted.
    enum class Chunk { Picture, Empty, Corrupted };

    // What the next pushes claim wrongly about their memory, as a broken or hostile producer
    // would: rows running past the buffer, or a cursor bitmap larger than its metadata.
    enum class Lie { None, StrideBeyondMemory, BitmapBeyondMetadata };

    struct Options
    {
        PixelFormat format = PixelFormat::BGRx;
        QSize size{320, 240};
        Memory memory = Memory::MemFd;
        // Rows end this many bytes before the next begins, and the picture starts this far into
        // its memory, so readers must honour the chunk's stride and offset.
        int rowPadding = 64;
        int offset = 256;
        // Sends SPA_META_VideoCrop with this rectangle.
        std::optional<QRect> crop;
        bool cursorMetadata = false;
        QString name = QStringLiteral("korvanta-test-source");
    };

    struct Cursor
    {
        bool visible = true;       // false sends id 0
        QPoint position;           // of the hot spot, in stream pixels
        QPoint hotspot;
        QImage bitmap;             // sent when it differs from the last one sent
        bool bitmapRedFirst = true; // RGBA (as GNOME sends it) or BGRA
    };

    explicit PipeWireTestSource(const Options& options);
    ~PipeWireTestSource();

    PipeWireTestSource(const PipeWireTestSource&) = delete;
    PipeWireTestSource& operator=(const PipeWireTestSource&) = delete;

    // Connects to the server of that runtime folder and waits for the node's id.
    bool start(const QString& runtimeDir, QString* error);
    quint32 nodeId() const;

    // One frame, as a compositor sends one when something changed; waits up to timeoutMs for a
    // consumer's link and a free buffer. False when none came.
    bool push(const QImage& picture, Chunk chunk = Chunk::Picture, int timeoutMs = 5000);
    bool pushColor(const QColor& color, Chunk chunk = Chunk::Picture, int timeoutMs = 5000);
    // Sent with the next pushes.
    void setCursor(const Cursor& cursor);
    void setLie(Lie lie);
    // Announces the new size; frames pushed once a consumer took it up have it.
    bool resize(const QSize& size, int timeoutMs = 5000);
    QSize size() const;
    int pushedFrames() const;

    // The node goes away. Idempotent.
    void stop();

private:
    struct State;
    std::unique_ptr<State> m_state;
};
