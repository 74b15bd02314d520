/*
 * Works out where a caption sits, as fractions of the canvas. The canvas, position and style
 * setters mark the layout stale and run updateText again when there is a text to place. updateText
 * measures the text, adds the padding, keeps the box on the canvas, caches it in m_rect and
 * signals a change in fractions and in pixels.
 */
#include "subtitles/SubtitleLayoutManager.h"

#include "subtitles/SubtitleFont.h"

#include <QFontMetricsF>

#include <algorithm>

SubtitleLayoutManager::SubtitleLayoutManager(QObject* parent)
    : QObject(parent)
{
    qRegisterMetaType<SubtitleRect>("SubtitleRect");
}

void SubtitleLayoutManager::setCanvasSize(const QSize& size)
{
    if (size == m_canvas)
        return;
    m_canvas = size;
    m_layoutStale = true;
    if (!m_text.isEmpty())
        updateText(m_text);
}

void SubtitleLayoutManager::setPositionConfig(const SubtitlePositionMetadata& position)
{
    m_position = position;
    m_layoutStale = true;
    if (!m_text.isEmpty() && canvasValid())
        updateText(m_text);
}

void SubtitleLayoutManager::setStyleConfig(const SubtitleStyleMetadata& style)
{
    m_style = style;
    m_fontStale = true;
    m_layoutStale = true;
    if (!m_text.isEmpty() && canvasValid())
        updateText(m_text);
}

void SubtitleLayoutManager::setTextMeasureFunction(TextMeasureFunction function)
{
    // Only marks the layout stale; the new function is first used by the next updateText.
    m_measure = std::move(function);
    m_layoutStale = true;
}

float SubtitleLayoutManager::padding() const
{
    // Both sides together: a backgroundPadding of 8 adds 16 pixels to the width and to the height.
    return m_style.showBackground ? 2.0f * m_style.backgroundPadding : 0.0f;
}

QSizeF SubtitleLayoutManager::measureTextSize(const QString& text)
{
    if (!canvasValid() || text.isEmpty())
        return {0, 0};
    // A canvas 1000 wide with maxWidth 0.8 and 16 of padding wraps at 784. The floor of 1 keeps
    // the width positive when the padding exceeds the room.
    const float wrapWidth = std::max(1.0f, float(m_canvas.width()) * m_position.maxWidth - padding());
    if (m_measure)
        return m_measure(text, m_style.fontFamily, m_style.fontSize, m_style.bold, m_style.italic,
                         wrapWidth);
    if (m_fontStale) {
        SubtitleFont::family(); // the built-in caption font, registered before first use
        m_font = QFont(m_style.fontFamily);
        m_font.setPixelSize(std::max(1, int(m_style.fontSize)));
        m_font.setWeight(m_style.bold ? QFont::Bold : QFont::Normal);
        m_font.setItalic(m_style.italic);
        m_fontStale = false;
    }
    const QFontMetricsF metrics(m_font);
    // The very tall box leaves the height free, so only the width makes the text wrap.
    return metrics
        .boundingRect(QRectF(0, 0, wrapWidth, 100000), Qt::AlignCenter | Qt::TextWordWrap, text)
        .size();
}

SubtitleRect SubtitleLayoutManager::updateText(const QString& text)
{
    // Asked at every composed frame: the same text in the same layout is not measured again.
    if (text == m_text && !m_layoutStale)
        return m_rect;
    m_layoutStale = false;
    const QString previousText = m_text;
    const SubtitleRect previousRect = m_rect;
    m_text = text;

    // Stays at its default for an empty text or an invalid canvas.
    SubtitleRect rect;
    if (!text.isEmpty()) {
        const QSizeF measured = measureTextSize(text);
        if (canvasValid() && measured.width() > 0 && measured.height() > 0) {
            const float canvasW = float(m_canvas.width());
            const float canvasH = float(m_canvas.height());
            const float pad = padding();
            rect.height = (float(measured.height()) + pad) / canvasH;
            rect.width = std::min((float(measured.width()) + pad) / canvasW, m_position.maxWidth);
            rect.x = m_position.horizontalCenter ? 0.5f - rect.width / 2.0f : m_position.x;
            rect.y = m_position.y;
            // A y of 0.95 with a height of 0.1 becomes 0.9. The inner max keeps the upper bound
            // from falling below 0, which std::clamp requires; an oversized box starts at 0.
            rect.x = std::clamp(rect.x, 0.0f, std::max(0.0f, 1.0f - rect.width));
            rect.y = std::clamp(rect.y, 0.0f, std::max(0.0f, 1.0f - rect.height));
        }
    }
    m_rect = rect;

    if (rect != previousRect || text != previousText) {
        emit subtitleRectChanged(rect, text);
        QRectF pixels;
        if (canvasValid())
            pixels = QRectF(rect.x * m_canvas.width(), rect.y * m_canvas.height(),
                            rect.width * m_canvas.width(), rect.height * m_canvas.height());
        emit subtitleRectPixelsChanged(pixels, text);
    }
    return rect;
}
