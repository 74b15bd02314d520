#pragma once

#include "compose/GPUSubtitleInfo.h"

#include <QFont>
#include <QImage>
#include <QPoint>
#include <QSize>
#include <QSizeF>
#include <QString>

// Draws captions with QPainter into a premultiplied image the size of the caption box (plus
// room for the outline), kept while text, style, box and output size stay the same.
class SubtitleRasterizer
{
public:
    struct Caption {
        QImage image; // ARGB32 premultiplied: B, G, R, A bytes
        QPoint topLeft; // output pixels
    };

    // Registers the font file with this process (a failure is logged; the family may still be
    // installed).
    void registerFont(const QString& fontPath);
    // The caption for an output of outputSize pixels; a null image when nothing shows.
    const Caption& render(const GPUSubtitleInfo& info, const QSize& outputSize);
    QSizeF measure(const QString& text, const QString& family, float fontSize, bool bold,
                   bool italic, float maxWidth) const;

private:
    static QFont makeFont(const QString& family, float fontSize, bool bold, bool italic);
    bool sameAsCached(const GPUSubtitleInfo& info, const QSize& outputSize) const;

    GPUSubtitleInfo m_cachedInfo;
    QSize m_cachedSize;
    Caption m_caption;
    bool m_hasCache = false;
};
