#include "capture/linux/XcbShmFramePool.h"

#include "capture/linux/XRenderPainter.h"
#include "capture/linux/XcbConnection.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdlib>

namespace {
constexpr int kMostStaleRectangles = 64;

// Changes piled up over many frames (a frame held long) are kept as their box beyond a few
// dozen pieces: one copy of the box costs less than many small ones, and the region stays small.
void pile(QRegion& stale, const QRegion& area)
{
    stale += area;
    if (stale.rectCount() > kMostStaleRectangles)
        stale = stale.boundingRect();
}

// One shared-memory segment as the X server and this process both see it. The PixelBuffer
// over its memory keeps it alive, so a frame held by a consumer outlives the pool.
struct ShmSegment
{
    std::shared_ptr<XcbConnection> connection;
    std::uint8_t* memory = nullptr;
    xcb_shm_seg_t segment = 0;
    xcb_pixmap_t pixmap = 0;
    xcb_render_picture_t picture = 0;

    ~ShmSegment()
    {
        xcb_connection_t* c = connection->get();
        if (picture)
            xcb_render_free_picture(c, picture);
        if (pixmap)
            xcb_free_pixmap(c, pixmap);
        if (segment)
            xcb_shm_detach(c, segment);
        xcb_flush(c);
        if (memory)
            shmdt(memory);
    }
};

bool serverSharesMemory(XcbConnection& connection, bool* sharedPixmaps)
{
    xcb_connection_t* c = connection.get();
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_shm_id);
    if (!extension || !extension->present)
        return false;
    xcb_shm_query_version_reply_t* version = xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr);
    if (!version)
        return false;
    *sharedPixmaps = version->shared_pixmaps && version->pixmap_format == XCB_IMAGE_FORMAT_Z_PIXMAP;
    std::free(version);
    return true;
}
}

std::unique_ptr<XcbShmFramePool> XcbShmFramePool::create(std::shared_ptr<XcbConnection> connection,
                                                         XRenderPainter& painter, const QSize& size, int maxFrames,
                                                         bool allowSharedPixmaps, QString* errorText)
{
    bool sharedPixmaps = false;
    if (!serverSharesMemory(*connection, &sharedPixmaps)) {
        if (errorText)
            *errorText = QStringLiteral("the X server has no MIT-SHM extension");
        return nullptr;
    }
    std::unique_ptr<XcbShmFramePool> pool(
        new XcbShmFramePool(std::move(connection), painter, size, maxFrames, sharedPixmaps && allowSharedPixmaps));
    // Make the first frame now, so a server that cannot reach our memory fails the start.
    if (!pool->makeFrame()) {
        if (errorText)
            *errorText = QStringLiteral("the X server cannot attach shared memory of this process");
        return nullptr;
    }
    return pool;
}

XcbShmFramePool::XcbShmFramePool(std::shared_ptr<XcbConnection> connection, XRenderPainter& painter,
                                 const QSize& size, int maxFrames, bool sharedPixmaps)
    : m_connection(std::move(connection))
    , m_painter(painter)
    , m_size(size)
    // Server rows of 32-bit pixels have no padding, so a pixmap this wide has the rows of a
    // PixelBuffer of the frame size.
    , m_rowPixels(int(PixelBuffer::requiredSize(PixelBuffer::Format::BGRA8, size.width(), 1) / 4))
    , m_maxFrames(maxFrames)
    , m_sharedPixmaps(sharedPixmaps)
{
    m_frames.reserve(std::size_t(maxFrames));
    if (!m_sharedPixmaps) {
        m_stagingStale = QRect(QPoint(0, 0), size);
        xcb_connection_t* c = m_connection->get();
        m_stagingPixmap = xcb_generate_id(c);
        xcb_create_pixmap(c, 32, m_stagingPixmap, m_connection->root(), uint16_t(m_rowPixels), uint16_t(size.height()));
        m_stagingPicture = m_painter.createPicture(m_stagingPixmap, m_painter.argbFormat(), false);
    }
}

XcbShmFramePool::~XcbShmFramePool()
{
    for (Frame& frame : m_frames)
        frame.buffer->release();
    xcb_connection_t* c = m_connection->get();
    if (m_stagingPicture)
        xcb_render_free_picture(c, m_stagingPicture);
    if (m_stagingPixmap)
        xcb_free_pixmap(c, m_stagingPixmap);
    xcb_flush(c);
}

XcbShmFramePool::Frame* XcbShmFramePool::acquire()
{
    // Only the pool can hand out new references, so a count of 1 cannot grow behind our back.
    for (Frame& frame : m_frames) {
        if (frame.buffer->referenceCount() == 1)
            return &frame;
    }
    if (int(m_frames.size()) >= m_maxFrames)
        return nullptr;
    return makeFrame();
}

xcb_render_picture_t XcbShmFramePool::target(const Frame& frame) const
{
    return m_sharedPixmaps ? frame.picture : m_stagingPicture;
}

void XcbShmFramePool::markChanged(const QRegion& area)
{
    if (area.isEmpty())
        return;
    if (!m_sharedPixmaps) {
        pile(m_stagingStale, area);
        return;
    }
    for (Frame& frame : m_frames)
        pile(frame.stale, area);
}

const QRegion& XcbShmFramePool::stale(const Frame& frame) const
{
    return m_sharedPixmaps ? frame.stale : m_stagingStale;
}

void XcbShmFramePool::markDrawn(Frame& frame)
{
    (m_sharedPixmaps ? frame.stale : m_stagingStale) = QRegion();
}

bool XcbShmFramePool::complete(const Frame& frame)
{
    if (m_sharedPixmaps)
        return m_connection->sync();
    xcb_connection_t* c = m_connection->get();
    xcb_shm_get_image_reply_t* reply = xcb_shm_get_image_reply(
        c, xcb_shm_get_image(c, m_stagingPixmap, 0, 0, uint16_t(m_rowPixels), uint16_t(m_size.height()), ~0u,
                             XCB_IMAGE_FORMAT_Z_PIXMAP, frame.segment, 0),
        nullptr);
    std::free(reply);
    return reply != nullptr;
}

XcbShmFramePool::Frame* XcbShmFramePool::makeFrame()
{
    if (int(m_frames.size()) >= m_maxFrames)
        return nullptr;
    const std::size_t bytes = PixelBuffer::requiredSize(PixelBuffer::Format::BGRA8, m_size.width(), m_size.height());
    if (bytes == 0)
        return nullptr;
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0)
        return nullptr;
    void* address = shmat(id, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1)) {
        shmctl(id, IPC_RMID, nullptr);
        return nullptr;
    }
    auto segment = std::make_shared<ShmSegment>();
    segment->connection = m_connection;
    segment->memory = static_cast<std::uint8_t*>(address);
    xcb_connection_t* c = m_connection->get();
    segment->segment = xcb_generate_id(c);
    const bool attached = m_connection->check(xcb_shm_attach_checked(c, segment->segment, uint32_t(id), 0));
    // Once both sides are attached the segment may be marked for removal: it then goes away
    // with the last detach, even when this process dies.
    shmctl(id, IPC_RMID, nullptr);
    if (!attached) {
        segment->segment = 0;
        return nullptr;
    }
    if (m_sharedPixmaps) {
        segment->pixmap = xcb_generate_id(c);
        xcb_shm_create_pixmap(c, segment->pixmap, m_connection->root(), uint16_t(m_rowPixels),
                              uint16_t(m_size.height()), 32, segment->segment, 0);
        segment->picture = m_painter.createPicture(segment->pixmap, m_painter.argbFormat(), false);
    }
    Frame frame;
    frame.segment = segment->segment;
    frame.picture = segment->picture;
    frame.stale = QRect(QPoint(0, 0), m_size);
    frame.buffer = PixelBuffer::createOver(PixelBuffer::Format::BGRA8, m_size.width(), m_size.height(),
                                           segment->memory, bytes, segment);
    if (!frame.buffer)
        return nullptr;
    m_frames.push_back(frame);
    return &m_frames.back();
}
