/*
 * Draws a subtitle cue into a transparent image just large enough for its box and outline, and
 * tells where that image belongs in the output. render() keeps the last caption and draws again
 * only when an input that shapes it changes. render() and measure() share the font, the line
 * breaking and the device resolution, so a size measured here matches what is drawn later. A
 * change to one of those shared steps therefore has to serve both.
 */
#include "compose/SubtitleRasterizer.h"

#include <QColor>
#include <QDebug>
#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {
// 72 dots per inch, so a point is a pixel.
constexpr int kDotsPerMeter = 2835;

QColor toColor(const GPUSubtitleInfo::Color& c)
{
    return QColor::fromRgbF(c.r, c.g, c.b, c.a);
}

// 0 is left and 2 is right; every other value is centred.
Qt::Alignment horizontalAlignment(int alignment)
{
    if (alignment == 0)
        return Qt::AlignLeft;
    if (alignment == 2)
        return Qt::AlignRight;
    return Qt::AlignHCenter;
}

// Lines that fit the frame whole, wrapped at words, placed from its top; a line that would
// reach below the frame is left out with the ones after it.
QList<QTextLine> layOutLines(QTextLayout& layout, const QRectF& frame, Qt::Alignment alignment)
{
    QTextOption option(alignment);
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    QList<QTextLine> lines;
    double y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(frame.width());
        if (y + line.height() > frame.height() + 0.01)
            break;
        line.setPosition(QPointF(0, y));
        y += line.height();
        lines.append(line);
    }
    layout.endLayout();
    return lines;
}

// Line feeds of a cue break its lines; QTextLayout breaks only at line separators.
QString layoutText(const QString& text)
{
    QString result = text;
    result.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return result;
}

// Only the resolution of this image matters: it gives measure() the same font metrics as the image
// render() paints on.
QImage measuringDevice()
{
    QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
    image.setDotsPerMeterX(kDotsPerMeter);
    image.setDotsPerMeterY(kDotsPerMeter);
    return image;
}
}

void SubtitleRasterizer::registerFont(const QString& fontPath)
{
    if (fontPath.isEmpty())
        return;
    if (QFontDatabase::addApplicationFont(fontPath) >= 0)
        qDebug() << "[Compositor] 字体已加载:" << fontPath;
    else
        qWarning() << "[Compositor] 字体注册失败:" << fontPath;
}

QFont SubtitleRasterizer::makeFont(const QString& family, float fontSize, bool bold, bool italic)
{
    QFont font(family);
    // Qt rejects point sizes of zero or less, hence the floor of 1.
    font.setPointSizeF(std::max(fontSize, 1.f));
    font.setBold(bold);
    font.setItalic(italic);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// Every input that changes the picture has to be compared here; one left out would keep showing
// the old caption after it changed.
bool SubtitleRasterizer::sameAsCached(const GPUSubtitleInfo& a, const QSize& outputSize) const
{
    const GPUSubtitleInfo& b = m_cachedInfo;
    return m_hasCache && outputSize == m_cachedSize && a.text == b.text && a.rect == b.rect
        && a.fontFamily == b.fontFamily && a.fontSize == b.fontSize && a.bold == b.bold
        && a.italic == b.italic && a.textColor == b.textColor && a.outlineColor == b.outlineColor
        && a.outlineWidth == b.outlineWidth && a.showBackground == b.showBackground
        && a.backgroundColor == b.backgroundColor && a.backgroundPadding == b.backgroundPadding
        && a.backgroundCornerRadius == b.backgroundCornerRadius && a.alignment == b.alignment;
}

// The returned reference points at the cached caption, so a later call with other input replaces
// what it shows.
const SubtitleRasterizer::Caption& SubtitleRasterizer::render(const GPUSubtitleInfo& info,
                                                              const QSize& outputSize)
{
    if (sameAsCached(info, outputSize))
        return m_caption;
    // The key is stored before the early return below, so an empty caption is cached like a drawn
    // one.
    m_cachedInfo = info;
    m_cachedSize = outputSize;
    m_hasCache = true;
    m_caption = Caption();

    const double W = outputSize.width();
    const double H = outputSize.height();
    const double left = std::clamp(double(info.rect.x) * W, 0.0, W);
    const double top = std::clamp(double(info.rect.y) * H, 0.0, H);
    // Clamping from left upwards turns a negative width into an empty box instead of a reversed
    // one.
    const double right = std::clamp(double(info.rect.x + info.rect.width) * W, left, W);
    const double bottom = std::clamp(double(info.rect.y + info.rect.height) * H, top, H);
    const double outline = info.outlineWidth > 0 ? info.outlineWidth : 0;
    // Room for the outline plus a pixel for soft edges. A left edge at 480 with an outline of 2
    // gives a margin of 3, so the image starts at 477.
    const double margin = std::ceil(outline) + 1;
    const int x0 = std::max(0, int(std::floor(left - margin)));
    const int y0 = std::max(0, int(std::floor(top - margin)));
    const int x1 = std::min(outputSize.width(), int(std::ceil(right + margin)));
    const int y1 = std::min(outputSize.height(), int(std::ceil(bottom + margin)));
    // Without text the background is not drawn either; the size test catches an output without
    // width or height.
    if (info.text.isEmpty() || x1 <= x0 || y1 <= y0)
        return m_caption;

    QImage image(x1 - x0, y1 - y0, QImage::Format_ARGB32_Premultiplied);
    // Must be set before the painter and the layout use the image, since both turn the font's
    // points into pixels by its resolution.
    image.setDotsPerMeterX(kDotsPerMeter);
    image.setDotsPerMeterY(kDotsPerMeter);
    // A new QImage holds undefined pixels until it is filled.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    // From here on everything is drawn in output coordinates.
    painter.translate(-x0, -y0);
    const QRectF box(left, top, right - left, bottom - top);
    double padding = 0;
    if (info.showBackground) {
        QPainterPath path;
        path.addRoundedRect(box, info.backgroundCornerRadius, info.backgroundCornerRadius);
        painter.fillPath(path, toColor(info.backgroundColor));
        padding = info.backgroundPadding;
    }
    // Padding applies only with a background. If it leaves less height than one line, the
    // background appears without text.
    const QRectF frame = box.adjusted(padding, padding, -padding, -padding);
    const QFont font = makeFont(info.fontFamily, info.fontSize, info.bold, info.italic);
    QTextLayout layout(layoutText(info.text), font, &image);
    const QList<QTextLine> lines = layOutLines(layout, frame, horizontalAlignment(info.alignment));
    auto drawLines = [](QPainter& p, const QList<QTextLine>& all, QPointF origin) {
        for (const QTextLine& line : all)
            line.draw(&p, origin);
    };
    // The outline is the text drawn eight times, shifted by the outline width to each side and
    // corner; the unshifted place is left to the text itself.
    if (outline > 0) {
        painter.setPen(toColor(info.outlineColor));
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                if (dx != 0 || dy != 0)
                    drawLines(painter, lines, frame.topLeft() + QPointF(dx * outline, dy * outline));
            }
        }
    }
    // Drawn last, so that the text covers the inner parts of the outline copies.
    painter.setPen(toColor(info.textColor));
    drawLines(painter, lines, frame.topLeft());
    // Ended before the image is handed over, as copying a QImage that is still being painted on
    // makes a deep copy.
    painter.end();
    m_caption.image = image;
    m_caption.topLeft = QPoint(x0, y0);
    return m_caption;
}

// Gives the size of the text alone; outline and background padding are not included.
QSizeF SubtitleRasterizer::measure(const QString& text, const QString& family, float fontSize,
                                   bool bold, bool italic, float maxWidth) const
{
    if (text.isEmpty())
        return {0, 0};
    // Broken into lines exactly as render() breaks them, in whole pixels, so that a text frame
    // of this size holds every line.
    const QImage device = measuringDevice();
    QTextLayout layout(layoutText(text), makeFont(family, fontSize, bold, italic), &device);
    // The frame is tall enough that practically no line is dropped, and the width is at least 1.
    const QList<QTextLine> lines =
        layOutLines(layout, QRectF(0, 0, std::max(maxWidth, 1.f), 1e6), Qt::AlignHCenter);
    double width = 0;
    double height = 0;
    for (const QTextLine& line : lines) {
        // The natural width is what the text really takes up, not the wrapping width the line was
        // given.
        width = std::max(width, line.naturalTextWidth());
        height += line.height();
    }
    return {std::ceil(width), std::ceil(height)};
}
