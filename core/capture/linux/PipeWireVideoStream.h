#pragma once

#include "capture/PixelBufferRef.h"
#include "capture/linux/PipeWireVideoFormats.h"
#include "capture/linux/PortalStream.h"

#include <QSize>
#include <QString>

#include <spa/utils/hook.h>

#include <functional>
#include <memory>
#include <optional>

class EglDmaBufImporter;
class PipeWireConnection;
class PipeWireCursorReader;
class PipeWirePictureReader;
struct pw_buffer;
struct pw_stream;
struct pw_stream_events;
struct spa_pod;

// The receiving end of one screen-cast node: a stream on the connection that agrees a format
// (following the producer's size changes), asks for the buffers and metadata it needs, and
// hands on each new picture, copied into a pooled buffer, while the cursor metadata goes to
// StreamCursor. Connect and disconnect with the connection's lock held; the callbacks run on
// its event thread.
class PipeWireVideoStream
{
public:
    struct Callbacks
    {
        std::function<void(PixelBufferRef picture)> picture;
        std::function<void(const QString& why)> failed;
    };

    // DMA-BUF is offered in the linear layout, which is read through a mapping, until
    // offerImportedLayouts().
    PipeWireVideoStream(PipeWireConnection& connection, const PortalStream& portal, int fps, Callbacks callbacks);
    ~PipeWireVideoStream();

    PipeWireVideoStream(const PipeWireVideoStream&) = delete;
    PipeWireVideoStream& operator=(const PipeWireVideoStream&) = delete;

    bool connect(QString* error);
    // Offers DMA-BUF in the layouts the graphics driver imports as well: for a producer that
    // offers nothing the stream can read without. False where nothing more can be offered.
    bool offerImportedLayouts();
    // Idempotent.
    void disconnect();
    // A format has been agreed (the stream is linked to the node).
    bool hasFormat() const { return m_format.has_value(); }
    // The node's pictures flow: what it sends from now on arrives.
    bool isStreaming() const { return m_streaming; }
    QSize size() const { return m_format ? m_format->size : QSize(); }

private:
    static const pw_stream_events& events();
    void stateChanged(int state, const char* error);
    void formatChanged(const spa_pod* param);
    void process();
    void updateEnumFormats();
    void dropModifier();
    void fail(const QString& why);

    PipeWireConnection& m_connection;
    PortalStream m_portal;
    int m_fps;
    std::unique_ptr<EglDmaBufImporter> m_importer;
    Callbacks m_callbacks;
    PipeWireVideoFormats::Modifiers m_modifiers;
    pw_stream* m_stream = nullptr;
    spa_hook m_listener{};
    std::optional<PipeWireVideoFormats::Negotiated> m_format;
    std::unique_ptr<PipeWirePictureReader> m_reader;
    std::unique_ptr<PipeWireCursorReader> m_cursor;
    bool m_failed = false;
    bool m_importTried = false;
    bool m_streaming = false;
    bool m_warnedUnreadable = false;
    bool m_warnedBusy = false;
    bool m_sawPicture = false;
};
