/*
 * Checks that SubtitleLayoutManager turns a text size into a box in fractions of the canvas, and
 * that SubtitleFont supplies the caption font. Most layout checks inject FixedMeasure, so the
 * expected numbers don't depend on font rendering; one test leaves the function unset to exercise
 * the real font. The canvas size has to be set before measuring gives a usable size, and
 * updateText then produces the rectangle and the signals.
 */
#include "subtitles/SubtitleFont.h"
#include "subtitles/SubtitleLayoutManager.h"

#include <QDir>
#include <QFile>

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// A measure that reports a fixed size and records the wrapping width it was given.
struct FixedMeasure {
    QSizeF size;
    // Points at a local of the test, because the functor is handed over as a temporary and the
    // test still has to read the width afterwards. The local is declared before the layout so that
    // it outlives it.
    float* wrapWidth;
    QSizeF operator()(const QString&, const QString&, float, bool, bool, float width) const
    {
        *wrapWidth = width;
        return size;
    }
};

} // namespace

TEST(SubtitleLayoutManager, PlacesTheBox)
{
    // Each side gets 10 px on the 1920x1080 canvas: 300x60 becomes 320x80, or 0.16667 by 0.07407.
    // Centring ignores x and gives (1 - 0.16667) / 2 = 0.41667. A box that would cross the right
    // or bottom edge is moved back, so 0.95 with height 0.1 becomes 0.9. Width stops at half the
    // canvas, but height isn't cut, so an overtall box starts at 0.
    const struct Case {
        const char* name;
        QSizeF measured;
        bool centred;
        float x, y;
        float expectX, expectY, expectW, expectH;
    } cases[] = {
        {"default 300x60", {300, 60}, true, 0.1f, 0.8f, 0.41667f, 0.8f, 0.16667f, 0.07407f},
        {"bottom clamp", {300, 88}, true, 0.1f, 0.95f, 0.41667f, 0.9f, 0.16667f, 0.1f},
        {"right clamp", {364, 60}, false, 0.9f, 0.8f, 0.8f, 0.8f, 0.2f, 0.07407f},
        {"width limited", {5000, 60}, true, 0.1f, 0.5f, 0.25f, 0.5f, 0.5f, 0.07407f},
        {"taller than canvas", {300, 2000}, true, 0.1f, 0.5f, 0.41667f, 0.0f, 0.16667f, 1.87037f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float wrap = 0;
        SubtitleLayoutManager layout;
        layout.setCanvasSize({1920, 1080});
        SubtitlePositionMetadata position;
        position.horizontalCenter = c.centred;
        position.x = c.x;
        position.y = c.y;
        layout.setPositionConfig(position);
        layout.setTextMeasureFunction(FixedMeasure{c.measured, &wrap});
        const SubtitleRect rect = layout.updateText("text");
        EXPECT_NEAR(rect.x, c.expectX, 1e-5);
        EXPECT_NEAR(rect.y, c.expectY, 1e-5);
        EXPECT_NEAR(rect.width, c.expectW, 1e-5);
        EXPECT_NEAR(rect.height, c.expectH, 1e-5);
        // The wrapping width is half the canvas less the padding: 960 - 20 = 940, whatever size
        // the measure returns.
        EXPECT_FLOAT_EQ(wrap, 940.0f);
    }
}

TEST(SubtitleLayoutManager, SignalsOnlyOnChange)
{
    float wrap = 0;
    SubtitleLayoutManager layout;
    layout.setTextMeasureFunction(FixedMeasure{{300, 60}, &wrap});
    layout.setCanvasSize({1920, 1080});
    // The spies are attached after the canvas is set, so the counts start with the first
    // updateText.
    QSignalSpy rects(&layout, &SubtitleLayoutManager::subtitleRectChanged);
    QSignalSpy pixels(&layout, &SubtitleLayoutManager::subtitleRectPixelsChanged);
    layout.updateText("hello");
    layout.updateText("hello");
    ASSERT_EQ(rects.size(), 1);
    ASSERT_EQ(pixels.size(), 1);
    const QRectF pixelRect = pixels.at(0).at(0).toRectF();
    EXPECT_NEAR(pixelRect.x(), 800, 0.01);
    EXPECT_NEAR(pixelRect.y(), 864, 0.01);
    EXPECT_NEAR(pixelRect.width(), 320, 0.01);
    EXPECT_NEAR(pixelRect.height(), 80, 0.01);

    // A new canvas lays the current text out again.
    layout.setCanvasSize({1280, 720});
    EXPECT_EQ(rects.size(), 2);
    EXPECT_NEAR(layout.currentRect().width, 320.0f / 1280.0f, 1e-6);
    EXPECT_FLOAT_EQ(wrap, 620.0f);

    // Empty text counts as a change too: the third signal carries an empty rectangle and an empty
    // string.
    layout.updateText(QString());
    ASSERT_EQ(rects.size(), 3);
    EXPECT_TRUE(rects.at(2).at(0).value<SubtitleRect>().isEmpty());
    EXPECT_EQ(rects.at(2).at(1).toString(), QString());
}

TEST(SubtitleLayoutManager, MeasuresWithTheFontWhenNoFunctionIsSet)
{
    SubtitleLayoutManager layout;
    EXPECT_EQ(layout.measureTextSize("x"), QSizeF(0, 0)); // no canvas yet
    layout.setCanvasSize({1920, 1080});
    const QSizeF one = layout.measureTextSize("Hello subtitles");
    EXPECT_GT(one.width(), 100);
    EXPECT_GT(one.height(), 40);
    QString longText;
    for (int i = 0; i < 60; ++i)
        longText += "wrapping ";
    const QSizeF wrapped = layout.measureTextSize(longText);
    // Half a pixel of tolerance covers rounding in the font measurement.
    EXPECT_LE(wrapped.width(), 940.5);
    EXPECT_GT(wrapped.height(), 2 * one.height());
    const SubtitleRect rect = layout.updateText(longText);
    EXPECT_LE(rect.width, 0.5f);

    SubtitleStyleMetadata style;
    style.showBackground = false;
    style.fontSize = 24;
    layout.setStyleConfig(style);
    EXPECT_LT(layout.measureTextSize("Hello subtitles").height(), one.height());
}

TEST(SubtitleLayoutManager, CaptionFontComesFromTheResources)
{
    // Listing the temporary directory before and after shows that loading the font leaves no
    // extracted file behind.
    const QStringList before = QDir::temp().entryList(QDir::Files);
    EXPECT_EQ(SubtitleFont::family(), "Noto Sans");
    EXPECT_EQ(SubtitleFont::family(), "Noto Sans");
    EXPECT_TRUE(QFile::exists(SubtitleFont::resourcePath()));
    EXPECT_EQ(QDir::temp().entryList(QDir::Files), before);
}
