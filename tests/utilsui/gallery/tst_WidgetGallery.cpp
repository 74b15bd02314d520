// The gallery of every widget, in both themes, drawn by the gallery program in its own process
// and compared with the reference images within a tolerance: rasterisers differ by a level or
// two between processors, and text edges by a little more.
#include "ImageDifference.h"

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

struct Page {
    const char* page;   // the gallery page: "widgets" or "themed"
    const char* theme;  // the look it is drawn in
    const char* reference;
};

class WidgetGallery : public ::testing::TestWithParam<Page>
{
};

TEST_P(WidgetGallery, MatchesTheReferenceImage)
{
    const Page page = GetParam();
    const QString source = qEnvironmentVariable("KORVANTA_SOURCE_DIR");
    QTemporaryDir dir;
    const QString shot = dir.filePath(page.reference);
    QProcess gallery;
    gallery.start(qEnvironmentVariable("KORVANTA_TEST_BIN_DIR") + "/korvanta_widget_gallery",
                  {"--page", page.page, "--theme", page.theme, "--grab", shot});
    ASSERT_TRUE(gallery.waitForFinished(30000));
    ASSERT_EQ(gallery.exitCode(), 0) << gallery.readAllStandardError().toStdString();
    const QStringList area = QString::fromUtf8(gallery.readAllStandardOutput()).trimmed().split(' ');
    ASSERT_EQ(area.size(), 5);
    const QRect animated(area[1].toInt(), area[2].toInt(), area[3].toInt(), area[4].toInt());

    const QImage actual(shot);
    const QImage reference(source + "/tests/utilsui/gallery/reference/" + page.reference);
    if (reference.isNull())
        dir.setAutoRemove(false);
    ASSERT_FALSE(reference.isNull()) << "no reference; the new image is " << shot.toStdString();
    ASSERT_EQ(actual.size(), reference.size());
    const ImageDifference d = ImageDifference::compare(actual, reference, animated.adjusted(-2, -2, 2, 2), 8);
    // A few anti-aliased text edges may move by a pixel; anything more is a real change.
    EXPECT_LE(d.differingPixels, d.comparedPixels / 500)
        << d.differingPixels << " of " << d.comparedPixels << " pixels differ, largest step "
        << d.largestStep << "; the new image is " << shot.toStdString();
    if (HasFailure())
        dir.setAutoRemove(false);
}

INSTANTIATE_TEST_SUITE_P(Pages, WidgetGallery,
                         ::testing::Values(Page{"widgets", "Dark", "Dark.png"}, Page{"widgets", "Light", "Light.png"},
                                           Page{"themed", "Dark", "Themed-Dark.png"},
                                           Page{"themed", "Light", "Themed-Light.png"},
                                           Page{"themed", "LightWindow", "Themed-LightWindow.png"}));
