// The gallery of every widget, in both themes, drawn by the gallery program in its own process
// and compared with the reference images within a tolerance: rasterisers differ by a level or
// two between processors, and text edges by a little more.
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
struct Difference {
    int comparedPixels = 0;
    int differingPixels = 0;
    int largestStep = 0;
};

Difference compare(const QImage& actual, const QImage& reference, const QRect& skip, int tolerance)
{
    Difference d;
    const QImage a = actual.convertToFormat(QImage::Format_RGB32);
    const QImage r = reference.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < r.height(); ++y) {
        for (int x = 0; x < r.width(); ++x) {
            if (skip.contains(x, y))
                continue;
            const QRgb p = a.pixel(x, y), q = r.pixel(x, y);
            const int step = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                       std::abs(qBlue(p) - qBlue(q))});
            ++d.comparedPixels;
            d.largestStep = std::max(d.largestStep, step);
            if (step > tolerance)
                ++d.differingPixels;
        }
    }
    return d;
}
}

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
    const Difference d = compare(actual, reference, animated.adjusted(-2, -2, 2, 2), 8);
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
