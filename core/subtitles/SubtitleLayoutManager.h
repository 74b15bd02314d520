#pragma once

#include "project/SubtitlePositionMetadata.h"
#include "project/SubtitleStyleMetadata.h"
#include "subtitles/SubtitleRect.h"

#include <QFont>
#include <QObject>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <functional>

// Where a cue's caption box lies on the canvas: the wrapped text measured with the caption
// style, padded, limited in width, placed from the position settings and kept on the canvas.
// Used only by the thread that drives its composer.
class SubtitleLayoutManager : public QObject
{
    Q_OBJECT

public:
    // (text, font family, font size, bold, italic, wrapping width) -> size in pixels.
    using TextMeasureFunction =
        std::function<QSizeF(const QString&, const QString&, float, bool, bool, float)>;

    explicit SubtitleLayoutManager(QObject* parent = nullptr);

    void setCanvasSize(const QSize& size);
    void setPositionConfig(const SubtitlePositionMetadata& position);
    void setStyleConfig(const SubtitleStyleMetadata& style);
    void setTextMeasureFunction(TextMeasureFunction function);

    SubtitleRect updateText(const QString& text);
    QSizeF measureTextSize(const QString& text);

    SubtitleRect currentRect() const { return m_rect; }

signals:
    void subtitleRectChanged(SubtitleRect rect, QString text);
    void subtitleRectPixelsChanged(QRectF rect, QString text);

private:
    float padding() const;
    bool canvasValid() const { return m_canvas.width() >= 1 && m_canvas.height() >= 1; }

    QSize m_canvas{-1, -1};
    SubtitlePositionMetadata m_position;
    SubtitleStyleMetadata m_style;
    QString m_text;
    SubtitleRect m_rect;
    // A setter changed what the layout depends on since m_rect was made.
    bool m_layoutStale = true;
    QFont m_font;
    bool m_fontStale = true;
    TextMeasureFunction m_measure;
};
