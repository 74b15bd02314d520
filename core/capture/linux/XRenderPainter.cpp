/*
 * Turns drawing calls into RENDER requests on a shared connection, using format tables read once
 * in create, which gives no painter when they cannot be filled. A caller looks up a format, makes
 * a picture, copies or fills, and frees the picture again. A format or picture of 0 passes through
 * these calls without a request. paintScaled adds one cached staging picture for drawings that
 * must be resized. Drawing requests go out unchecked, so their errors are not reported here.
 */
#include "capture/linux/XRenderPainter.h"

#include "capture/linux/XcbConnection.h"

#include <cstdlib>
#include <cstring>

namespace {
// RENDER takes 16.16 fixed point: 1.5 becomes 98304.
xcb_render_fixed_t toFixed(double value)
{
    return xcb_render_fixed_t(value * 65536.0);
}

// The matrix maps target positions back to source positions, so shrinking needs factors above 1:
// 3840 pixels into 1920 takes sx = 2.
xcb_render_transform_t scaleTransform(double sx, double sy, double ox, double oy)
{
    return {toFixed(sx), 0, toFixed(ox), 0, toFixed(sy), toFixed(oy), 0, 0, toFixed(1.0)};
}

// Multiplying by 257 stretches 8 bits over the full 16: 255 becomes 65535, where a plain shift by
// 8 would stop at 65280.
uint16_t channel(int value8)
{
    return uint16_t(value8 * 0x101);
}
}

std::unique_ptr<XRenderPainter> XRenderPainter::create(std::shared_ptr<XcbConnection> connection, QString* errorText)
{
    std::unique_ptr<XRenderPainter> painter(new XRenderPainter(std::move(connection)));
    if (!painter->loadFormats(errorText))
        return nullptr;
    return painter;
}

XRenderPainter::XRenderPainter(std::shared_ptr<XcbConnection> connection)
    : m_connection(std::move(connection))
{
}

XRenderPainter::~XRenderPainter()
{
    releaseStaging();
    // The connection is shared and may live on, so the frees must not sit in its output buffer.
    xcb_flush(m_connection->get());
}

bool XRenderPainter::loadFormats(QString* errorText)
{
    xcb_connection_t* c = m_connection->get();
    // This reply belongs to xcb's own cache and must not be freed, unlike the others here.
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_render_id);
    xcb_render_query_version_reply_t* version = extension && extension->present
        ? xcb_render_query_version_reply(c, xcb_render_query_version(c, 0, 11), nullptr)
        : nullptr;
    // Transforms and filters came with RENDER 0.6.
    const bool usable = version && (version->major_version > 0 || version->minor_version >= 6);
    std::free(version);
    xcb_render_query_pict_formats_reply_t* formats = usable
        ? xcb_render_query_pict_formats_reply(c, xcb_render_query_pict_formats(c), nullptr)
        : nullptr;
    if (!formats) {
        if (errorText)
            *errorText = QStringLiteral("the X server has no usable RENDER extension");
        return false;
    }

    for (auto it = xcb_render_query_pict_formats_formats_iterator(formats); it.rem; xcb_render_pictforminfo_next(&it)) {
        const xcb_render_pictforminfo_t* info = it.data;
        // Only direct formats carry channel masks. The rest stay out of the table, so
        // formatHasAlpha answers false for them.
        if (info->type != XCB_RENDER_PICT_TYPE_DIRECT)
            continue;
        const xcb_render_directformat_t& d = info->direct;
        m_formatAlpha.insert(info->id, d.alpha_mask != 0);
        // Depth 32 alone does not fix the channel order. This accepts just the layout of a
        // 0xAARRGGBB word, with eight bits per channel.
        if (info->depth == 32 && d.alpha_mask == 0xff && d.alpha_shift == 24 && d.red_mask == 0xff
            && d.red_shift == 16 && d.green_mask == 0xff && d.green_shift == 8 && d.blue_mask == 0xff
            && d.blue_shift == 0)
            m_argbFormat = info->id;
    }
    // The same depth can have visuals with different formats, so the table is keyed by visual and
    // covers every screen.
    for (auto screens = xcb_render_query_pict_formats_screens_iterator(formats); screens.rem;
         xcb_render_pictscreen_next(&screens)) {
        for (auto depths = xcb_render_pictscreen_depths_iterator(screens.data); depths.rem;
             xcb_render_pictdepth_next(&depths)) {
            for (auto visuals = xcb_render_pictdepth_visuals_iterator(depths.data); visuals.rem;
                 xcb_render_pictvisual_next(&visuals))
                m_visualFormats.insert(visuals.data->visual, visuals.data->format);
        }
    }
    std::free(formats);
    if (m_argbFormat == 0) {
        if (errorText)
            *errorText = QStringLiteral("the X server has no 32-bit ARGB picture format");
        return false;
    }
    return true;
}

xcb_render_pictformat_t XRenderPainter::formatForVisual(xcb_visualid_t visual) const
{
    return m_visualFormats.value(visual, 0);
}

bool XRenderPainter::formatHasAlpha(xcb_render_pictformat_t format) const
{
    return m_formatAlpha.value(format, false);
}

xcb_render_picture_t XRenderPainter::createPicture(xcb_drawable_t drawable, xcb_render_pictformat_t format,
                                                   bool includeInferiors)
{
    if (format == 0)
        return 0;
    xcb_connection_t* c = m_connection->get();
    // The id is chosen on the client side, so the picture can be used in further requests at once,
    // without waiting for the server.
    const xcb_render_picture_t picture = xcb_generate_id(c);
    const uint32_t mode = includeInferiors ? XCB_SUBWINDOW_MODE_INCLUDE_INFERIORS : XCB_SUBWINDOW_MODE_CLIP_BY_CHILDREN;
    xcb_render_create_picture(c, picture, drawable, format, XCB_RENDER_CP_SUBWINDOW_MODE, &mode);
    return picture;
}

void XRenderPainter::freePicture(xcb_render_picture_t picture)
{
    if (picture)
        xcb_render_free_picture(m_connection->get(), picture);
}

void XRenderPainter::copy(xcb_render_picture_t source, const QRect& sourceRect, xcb_render_picture_t target,
                          const QPoint& targetPos, bool blend)
{
    if (!source || !target || sourceRect.isEmpty())
        return;
    // SRC overwrites the target, alpha included. OVER lets the target show through by the source's
    // alpha and expects premultiplied colours.
    xcb_render_composite(m_connection->get(), blend ? XCB_RENDER_PICT_OP_OVER : XCB_RENDER_PICT_OP_SRC,
                         source, XCB_RENDER_PICTURE_NONE, target, int16_t(sourceRect.x()), int16_t(sourceRect.y()),
                         0, 0, int16_t(targetPos.x()), int16_t(targetPos.y()), uint16_t(sourceRect.width()),
                         uint16_t(sourceRect.height()));
}

void XRenderPainter::fill(xcb_render_picture_t target, const QRect& rect, const QColor& color)
{
    if (!target || rect.isEmpty())
        return;
    const xcb_render_color_t renderColor = {channel(color.red()), channel(color.green()), channel(color.blue()),
                                            channel(color.alpha())};
    const xcb_rectangle_t r = {int16_t(rect.x()), int16_t(rect.y()), uint16_t(rect.width()), uint16_t(rect.height())};
    // SRC sets the area to this colour whatever was there, which makes it usable as a base for a
    // later blend.
    xcb_render_fill_rectangles(m_connection->get(), XCB_RENDER_PICT_OP_SRC, target, renderColor, 1, &r);
}

void XRenderPainter::paintScaled(xcb_render_picture_t target, const QSize& targetSize, const QSize& nativeSize,
                                 const std::function<void(xcb_render_picture_t)>& draw)
{
    if (drawsUnscaled(targetSize, nativeSize)) {
        // The server clips what falls past the target's edge, so no separate crop is needed for
        // the extra column or row.
        draw(target);
        return;
    }
    const xcb_render_picture_t native = staging(nativeSize);
    if (!native)
        return;
    // Staging is not cleared between uses, so draw has to cover all of it, or pixels of an earlier
    // drawing would be scaled in.
    draw(native);
    xcb_connection_t* c = m_connection->get();
    // Each axis has its own factor, so a different aspect ratio is stretched: 1000x1000 into
    // 500x250 gives 2 and 4.
    const xcb_render_transform_t scaled = scaleTransform(double(nativeSize.width()) / targetSize.width(),
                                                         double(nativeSize.height()) / targetSize.height(), 0, 0);
    static const char kBilinear[] = "bilinear";
    xcb_render_set_picture_transform(c, native, scaled);
    xcb_render_set_picture_filter(c, native, uint16_t(std::strlen(kBilinear)), kBilinear, 0, nullptr);
    xcb_render_composite(c, XCB_RENDER_PICT_OP_SRC, native, XCB_RENDER_PICTURE_NONE, target, 0, 0, 0, 0, 0, 0,
                         uint16_t(targetSize.width()), uint16_t(targetSize.height()));
    // The picture stays cached for the next call, so it goes back to the identity transform.
    xcb_render_set_picture_transform(c, native, scaleTransform(1, 1, 0, 0));
}

bool XRenderPainter::drawsUnscaled(const QSize& targetSize, const QSize& nativeSize)
{
    const int dw = nativeSize.width() - targetSize.width();
    const int dh = nativeSize.height() - targetSize.height();
    // 1921x1081 into 1920x1080 differs by 1 and 1 and is drawn straight. 1919 into 1920 gives -1
    // and is scaled, because the last target column would otherwise stay unpainted.
    return dw >= 0 && dw <= 1 && dh >= 0 && dh <= 1;
}

xcb_render_picture_t XRenderPainter::staging(const QSize& size)
{
    // Only one size is kept, so callers that alternate between sizes rebuild the pixmap each time.
    if (size == m_stagingSize && m_stagingPicture)
        return m_stagingPicture;
    releaseStaging();
    // The old staging is already gone here, and the 0 makes paintScaled return without drawing.
    if (size.isEmpty())
        return 0;
    xcb_connection_t* c = m_connection->get();
    m_stagingPixmap = xcb_generate_id(c);
    xcb_create_pixmap(c, 32, m_stagingPixmap, m_connection->root(), uint16_t(size.width()), uint16_t(size.height()));
    m_stagingPicture = createPicture(m_stagingPixmap, m_argbFormat, false);
    m_stagingSize = size;
    return m_stagingPicture;
}

void XRenderPainter::releaseStaging()
{
    xcb_connection_t* c = m_connection->get();
    if (m_stagingPicture)
        xcb_render_free_picture(c, m_stagingPicture);
    if (m_stagingPixmap)
        xcb_free_pixmap(c, m_stagingPixmap);
    // Cleared ids make a second release do nothing and keep staging from returning a freed
    // picture.
    m_stagingPicture = 0;
    m_stagingPixmap = 0;
    m_stagingSize = QSize();
}
