// Writes the built-in wallpapers and cursor sets into a resource folder:
//   korvanta_artwork <folder>   makes <folder>/background/N.jpg, <folder>/mouse/NNN/*.png and
//                               <folder>/builtin_styles.qrc, which lists them
// The committed pictures under core/resources/ come from this program.
#include "CursorPainter.h"
#include "WallpaperPainter.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImageWriter>
#include <QTextStream>

namespace {

// Filled by save() as files succeed, so its order is the order of writing: wallpapers by number,
// then each style's cursors followed by its thumbnail.
QStringList written; // relative to the resource folder, for the .qrc

// Joins name to root for writing but records name itself, after a successful write, so a failed
// picture does not reach the list. The suffix of the name selects the image format.
bool save(const QImage& image, const QDir& root, const QString& name, int quality)
{
    const QString path = root.filePath(name);
    QImageWriter writer(path);
    writer.setQuality(quality);
    if (writer.write(image)) {
        written.append(name);
        return true;
    }
    QTextStream(stderr) << "cannot write " << path << ": " << writer.errorString() << '\n';
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    // Must precede QGuiApplication, which loads its platform plugin during construction; with
    // offscreen the program needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Qt removes the options it recognises from argc during construction, so this counts what is
    // left: the program name and one folder.
    if (argc != 2) {
        QTextStream(stderr) << "usage: korvanta_artwork <resource folder>\n";
        return 2;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));

    if (!root.mkpath(QStringLiteral("background")))
        return 1;
    const WallpaperPainter wallpapers(QSize(1280, 720));
    for (int number = 1; number <= WallpaperPainter::kCount; ++number) {
        if (!save(wallpapers.paint(number), root, QStringLiteral("background/%1.jpg").arg(number), 85))
            return 1;
    }

    const CursorPainter cursors(64);
    for (int style = 0; style < CursorPainter::kStyleCount; ++style) {
        // Pads the style to three digits: style 7 goes to mouse/007.
        const QString folder = QStringLiteral("mouse/%1").arg(style, 3, 10, QLatin1Char('0'));
        if (!root.mkpath(folder))
            return 1;
        for (const QString& name : CursorPainter::fileNames()) {
            // A quality of -1 leaves the choice to the image format's default.
            if (!save(cursors.paint(style, name), root, folder + QLatin1Char('/') + name, -1))
                return 1;
        }
        if (!save(cursors.thumbnail(style), root, folder + QStringLiteral("/Thumbnail.png"), -1))
            return 1;
    }

    // Resource paths ":/korvanta_core/src/resources/background/..." and ".../mouse/...".
    QFile qrc(root.filePath(QStringLiteral("builtin_styles.qrc")));
    // Opened after every picture has been saved: an earlier failure returns first and leaves an
    // existing list untouched.
    if (!qrc.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return 1;
    QTextStream out(&qrc);
    out << "<RCC>\n    <qresource prefix=\"/korvanta_core/src/resources\">\n";
    for (const QString& name : std::as_const(written))
        out << "        <file>" << name << "</file>\n";
    out << "    </qresource>\n</RCC>\n";
    return qrc.error() == QFile::NoError ? 0 : 1;
}
