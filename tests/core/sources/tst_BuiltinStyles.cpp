/*
 * Checks the pictures built into the program's resources: the list of backgrounds with their
 * format and size, the cursor sets, and where the cursors' drawing lies. Questions about pixels go
 * through distanceToInk() for a single picture and distanceBetween() for a pair. The last test
 * runs the artwork generator into a temporary folder and compares its file list and pictures with
 * the built-in ones, so unlike the others it needs the build folder and the source tree.
 */
#include "sources/BuiltinBackgrounds.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Both folders end in a slash, so file names can be appended directly. This is the form QFile and
// QImage read; builtinBackgroundImagePath() returns the qrc: form of a URL instead.
const QString kMouse = QStringLiteral(":/korvanta_core/src/resources/mouse/");
const QString kBackground = QStringLiteral(":/korvanta_core/src/resources/background/");

// Fifteen cursor kinds. With Thumbnail.png each set has sixteen files, which the total at the end
// of the generator test counts on.
const QStringList kCursorFiles = {
    QStringLiteral("Arrow.png"),    QStringLiteral("Pointer.png"), QStringLiteral("Text.png"),
    QStringLiteral("OpenHand.png"), QStringLiteral("ClosedHand.png"), QStringLiteral("Cross.png"),
    QStringLiteral("Wait.png"),     QStringLiteral("No.png"),      QStringLiteral("Help.png"),
    QStringLiteral("Progress.png"), QStringLiteral("SizeNS.png"),  QStringLiteral("SizeWE.png"),
    QStringLiteral("SizeNWSE.png"), QStringLiteral("SizeNESW.png"), QStringLiteral("SizeAll.png"),
};

// Distance in pixels from a point to the nearest clearly drawn pixel of the image.
double distanceToInk(const QImage& image, QPointF point)
{
    // Returned unchanged when the image is null or has no clearly drawn pixel, so such a picture
    // fails any upper limit.
    double best = 1e9;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Faint edge pixels with an alpha below 160 do not count. Distances run to pixel
            // centres, so ink in the very first pixel lies about 0.71 from the point (0, 0), not
            // 0.
            if (qAlpha(image.pixel(x, y)) >= 160)
                best = std::min(best, std::hypot(x + 0.5 - point.x(), y + 0.5 - point.y()));
        }
    }
    return best;
}

// How far two pictures of one size lie apart, per colour channel of their premultiplied pixels
// (so a fully transparent pixel counts as black whatever colour it carries).
struct PixelDistance
{
    // The largest difference catches one wrong spot, the mean a slight shift over the whole
    // picture; either can pass where the other fails.
    int largest = 0;
    double mean = 0;
};

// Both images must have the same size, since the loops take their bounds from the first one only.
// The generator test asserts this before it calls.
PixelDistance distanceBetween(const QImage& a, const QImage& b)
{
    const QImage x = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    PixelDistance distance;
    qint64 sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int column = 0; column < x.width(); ++column) {
            // The four shifts pick blue, green, red and alpha out of a QRgb. Both values become
            // int before the subtraction, so 3 minus 5 gives -2 and a distance of 2 instead of
            // wrapping around.
            for (int shift : {0, 8, 16, 24}) {
                const int d = std::abs(int((p[column] >> shift) & 0xff) - int((q[column] >> shift) & 0xff));
                distance.largest = std::max(distance.largest, d);
                sum += d;
            }
        }
    }
    // Averages over four channels for each pixel: a picture of 2 by 1 has 8 values, so a single
    // channel off by 4 gives 0.5. The null check avoids dividing zero by zero.
    distance.mean = x.isNull() ? 0.0 : double(sum) / (4.0 * x.width() * x.height());
    return distance;
}

} // namespace

TEST(BuiltinBackgrounds, ThirtyFourPicturesSortedAsText)
{
    // Text order compares character by character, so "10.jpg" comes before "2.jpg".
    const QStringList expected = {
        "1.jpg",  "10.jpg", "11.jpg", "12.jpg", "13.jpg", "14.jpg", "15.jpg", "16.jpg", "17.jpg",
        "18.jpg", "19.jpg", "2.jpg",  "20.jpg", "21.jpg", "22.jpg", "23.jpg", "24.jpg", "25.jpg",
        "26.jpg", "27.jpg", "28.jpg", "29.jpg", "3.jpg",  "30.jpg", "31.jpg", "32.jpg", "33.jpg",
        "34.jpg", "4.jpg",  "5.jpg",  "6.jpg",  "7.jpg",  "8.jpg",  "9.jpg",
    };
    EXPECT_EQ(builtinBackgroundFileNames(), expected);
    EXPECT_EQ(builtinBackgroundImagePath(QStringLiteral("7.jpg")),
              QStringLiteral("qrc:/korvanta_core/src/resources/background/7.jpg"));
}

TEST(BuiltinBackgrounds, ModestJpegPictures)
{
    for (const QString& name : builtinBackgroundFileNames()) {
        QImageReader reader(kBackground + name);
        EXPECT_EQ(reader.format(), QByteArray("jpeg")) << name.toStdString();
        const QImage image = reader.read();
        ASSERT_FALSE(image.isNull()) << name.toStdString();
        EXPECT_LE(image.width(), 1920);
        EXPECT_GE(image.width(), 960);
        // The 16:9 shape tested in whole numbers, with no rounding: for 1920 by 1080 both sides
        // are 17280.
        EXPECT_EQ(image.width() * 9, image.height() * 16);
        EXPECT_LT(QFile(kBackground + name).size(), 100 * 1024) << name.toStdString();
    }
}

TEST(BuiltinCursors, SixteenCompleteSets)
{
    QStringList sets = QDir(kMouse).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    sets.sort(Qt::CaseSensitive);
    ASSERT_EQ(sets.size(), 16);
    // Names are padded to three digits, 7 becoming "007", so text order equals number order.
    // Comparing each position also proves that no number from 000 to 015 is missing.
    for (int i = 0; i < sets.size(); ++i)
        EXPECT_EQ(sets.at(i), QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0')));

    for (const QString& set : sets) {
        for (const QString& file : kCursorFiles + QStringList {QStringLiteral("Thumbnail.png")}) {
            const QString path = kMouse + set + QLatin1Char('/') + file;
            QImageReader reader(path);
            EXPECT_EQ(reader.format(), QByteArray("png")) << path.toStdString();
            const QImage image = reader.read();
            ASSERT_FALSE(image.isNull()) << path.toStdString();
            EXPECT_TRUE(image.hasAlphaChannel()) << path.toStdString();
            EXPECT_EQ(image.height(), 64) << path.toStdString();
            EXPECT_LE(image.width(), 64) << path.toStdString();
            // The last pixel of the last row must be fully transparent, so a picture with a filled
            // background fails here.
            EXPECT_EQ(qAlpha(image.pixel(image.width() - 1, image.height() - 1)), 0) << path.toStdString();
        }
    }
}

// The renderer places each kind by a fixed point of its picture; the drawing must be there.
TEST(BuiltinCursors, HotSpotsLieOnTheDrawing)
{
    const struct {
        QString file;
        QPointF hotSpot; // fraction of width and height
    } kinds[] = {
        {QStringLiteral("Arrow.png"), {0, 0}},     {QStringLiteral("Help.png"), {0, 0}},
        {QStringLiteral("Progress.png"), {0, 0}},  {QStringLiteral("Text.png"), {0, 0.5}},
        {QStringLiteral("Cross.png"), {0.5, 0.5}}, {QStringLiteral("SizeNS.png"), {0.5, 0.5}},
        {QStringLiteral("SizeWE.png"), {0.5, 0.5}}, {QStringLiteral("SizeNWSE.png"), {0.5, 0.5}},
        {QStringLiteral("SizeNESW.png"), {0.5, 0.5}}, {QStringLiteral("SizeAll.png"), {0.5, 0.5}},
        {QStringLiteral("No.png"), {0.5, 0.5}},
    };
    for (int set = 0; set < 16; ++set) {
        const QString folder = kMouse + QStringLiteral("%1/").arg(set, 3, 10, QLatin1Char('0'));
        for (const auto& kind : kinds) {
            const QImage image(folder + kind.file);
            // Turns the fraction into pixels: for a text cursor 64 high, {0, 0.5} becomes the
            // point (0, 32).
            const QPointF at(kind.hotSpot.x() * image.width(), kind.hotSpot.y() * image.height());
            EXPECT_LE(distanceToInk(image, at), 4.5) << (folder + kind.file).toStdString();
        }
        // Set 000's hand has its fingertip at a fixed point; the other hands point to the corner.
        const QImage hand(folder + QStringLiteral("Pointer.png"));
        // In set 000 the tip lies 0.09 of the height down, which is 5.76 pixels for a picture 64
        // high.
        const QPointF tip = set == 0 ? QPointF(0.428 * hand.width(), 0.09 * hand.height()) : QPointF(0, 0);
        EXPECT_LE(distanceToInk(hand, tip), 4.5) << folder.toStdString();
        if (set == 0) // and the fingertip is the top of the drawing
            EXPECT_GT(distanceToInk(hand, QPointF(tip.x(), 0)), 1.0);
    }
}

// The committed pictures are what the generator in the repository draws. Anti-aliased drawing
// differs by a level or two between processors, and a JPEG can turn that into a slightly
// different block, so pixels are compared with a tolerance.
TEST(BuiltinArtwork, GeneratorReproducesTheCommittedFiles)
{
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    // The variable must name the build folder. If the generator cannot be run or fails, the test
    // stops here, before any comparison.
    const QString generator = QDir(qEnvironmentVariable("KORVANTA_BUILD_DIR")).filePath(QStringLiteral("bin/korvanta_artwork"));
    ASSERT_EQ(TestEnvironment::run(generator, {out.path()}), 0);

    QFile committedList(TestEnvironment::sourcePath(QStringLiteral("core/resources/builtin_styles.qrc")));
    QFile generatedList(QDir(out.path()).filePath(QStringLiteral("builtin_styles.qrc")));
    ASSERT_TRUE(committedList.open(QIODevice::ReadOnly));
    ASSERT_TRUE(generatedList.open(QIODevice::ReadOnly));
    const QByteArray list = generatedList.readAll();
    // The list must match byte for byte. Only then do the names read from the generated one also
    // stand for the built-in pictures.
    EXPECT_EQ(committedList.readAll(), list) << "run the korvanta_regenerate_artwork target";

    int compared = 0;
    for (const QByteArray& line : list.split('\n')) {
        const qsizetype start = line.indexOf("<file>");
        if (start < 0)
            continue;
        const QString file = QString::fromUtf8(line.mid(start + 6, line.indexOf("</file>") - start - 6));
        const QImage generated(QDir(out.path()).filePath(file));
        const QImage committed(QStringLiteral(":/korvanta_core/src/resources/") + file);
        ASSERT_FALSE(committed.isNull()) << file.toStdString();
        // Also catches a picture that the generator did not write: its image is null and has size
        // 0 by 0.
        ASSERT_EQ(generated.size(), committed.size()) << file.toStdString();
        const bool jpeg = file.endsWith(QStringLiteral(".jpg"));
        const PixelDistance distance = distanceBetween(generated, committed);
        // JPEG pictures get the wider limits, 40 for a single channel and 1.0 for the mean,
        // against 4 and 0.25 for the PNG files.
        EXPECT_LE(distance.largest, jpeg ? 40 : 4) << file.toStdString() << ": run the korvanta_regenerate_artwork target";
        EXPECT_LE(distance.mean, jpeg ? 1.0 : 0.25) << file.toStdString();
        ++compared;
    }
    // 34 backgrounds and 16 files in each of 16 sets, 290 in all. Without this a list with no file
    // entries would pass with nothing compared.
    EXPECT_EQ(compared, 34 + 16 * 16);
}
