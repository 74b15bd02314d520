/*
 * Drives the desktop by running xdotool and learns what happened from screen pixels, from text
 * read by tesseract and from the saved project's JSON. All looks at the screen go through one
 * shared View, so the same steps serve whichever grabber is set. The editor steps build on each
 * other: waitForEditor fills in the window's rectangle, and the export steps work out their places
 * from it. Steps that depend on another program poll for a visible or saved result until a time
 * limit and report whether it came.
 */
#include "RoadSteps.h"

#include "RecorderProcess.h"
#include "TestEnvironment.h"
#include "project/LayerSnapshot.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>

#include <cmath>

namespace Road {

namespace {
// The shared View is built on first use. Its default grabber looks up the primary screen at each
// grab, so a QGuiApplication must exist by then; window 0 stands for the whole screen.
View& view()
{
    static View current{QStringLiteral("whole-road-"), [](const QRect& area) {
                            return QGuiApplication::primaryScreen()
                                ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                                .toImage();
                        }};
    return current;
}

QString screenshotFolder()
{
    const QString folder = qEnvironmentVariable("KORVANTA_BUILD_DIR") + QStringLiteral("/tests/screenshots");
    QDir().mkpath(folder);
    return folder;
}
} // namespace

void setView(View next)
{
    // Prefix and grabber are replaced together. The grabber is kept until the next call, so
    // whatever it captures must live as long as steps look at the screen.
    view() = std::move(next);
}

QString settingsPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Pendral/Korvanta/KorvantaSettings.ini");
}

bool xdo(const QStringList& arguments)
{
    return TestEnvironment::run(QStringLiteral("xdotool"), arguments, nullptr, 15000) == 0;
}

void clickAt(int x, int y)
{
    xdo({QStringLiteral("mousemove"), QString::number(x), QString::number(y)});
    // Gives the program time to react to the pointer before the press; the second wait lets it
    // handle the click before the caller looks.
    QTest::qWait(250);
    xdo({QStringLiteral("click"), QStringLiteral("1")});
    QTest::qWait(250);
}

void pressKey(const QString& key)
{
    xdo({QStringLiteral("key"), key});
    QTest::qWait(120);
}

QImage grab(const QRect& area)
{
    return view().grab(area);
}

void screenshot(const QString& name, const QRect& area)
{
    grab(area).save(screenshotFolder() + QLatin1Char('/') + view().prefix + name + QStringLiteral(".png"));
}

QColor screenColour(const QPoint& at)
{
    return grab(QRect(at, QSize(1, 1))).pixelColor(0, 0);
}

QString screenText(const QRect& area)
{
    QImage shot = grab(area);
    shot = shot.scaled(shot.size() * 3, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QString text;
    // The second pass inverts the already enlarged picture in place, so the order matters. Both
    // passes use the same file, one after the other. A picture that cannot be saved adds just a
    // blank, since read starts empty each time.
    for (const bool inverted : {false, true}) {
        if (inverted)
            shot.invertPixels();
        const QString path = QDir::temp().filePath(view().prefix + QStringLiteral("text.png"));
        QByteArray read;
        if (shot.save(path)) {
            TestEnvironment::run(QStringLiteral("tesseract"),
                                 {path, QStringLiteral("stdout"), QStringLiteral("--psm"), QStringLiteral("3")}, &read,
                                 30000);
        }
        text += QString::fromUtf8(read) + QLatin1Char(' ');
    }
    // Line breaks become single blanks, so a phrase that is broken over two lines is still found
    // by a plain contains().
    return text.simplified();
}

void saveFrame(const QString& name, const QImage& frame)
{
    frame.scaled(frame.size() * 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .save(screenshotFolder() + QLatin1Char('/') + view().prefix + name + QStringLiteral(".png"));
}

QJsonObject savedProject(const QString& path)
{
    // Text that does not parse as a JSON object gives an empty object, so the readers below return
    // empty lists instead of failing.
    return QJsonDocument::fromJson(TestEnvironment::readFile(path)).object();
}

QList<Slice> savedSlices(const QString& path)
{
    QList<Slice> slices;
    for (const QJsonValue& value : savedProject(path).value(QStringLiteral("slices")).toArray()) {
        const QJsonObject o = value.toObject();
        // A slice saved without a speed counts as normal speed; zero would break the divisions
        // below.
        slices.append({o.value(QStringLiteral("startMs")).toInteger(), o.value(QStringLiteral("endMs")).toInteger(),
                       o.value(QStringLiteral("speed")).toDouble(1)});
    }
    return slices;
}

QList<Zoom> savedZooms(const QString& path)
{
    QList<Zoom> zooms;
    for (const QJsonValue& value : savedProject(path).value(QStringLiteral("zoomEvents")).toArray()) {
        const QJsonObject o = value.toObject();
        zooms.append({o.value(QStringLiteral("startTime")).toInteger(), o.value(QStringLiteral("endTime")).toInteger(),
                      o.value(QStringLiteral("zoom")).toDouble()});
    }
    return zooms;
}

qint64 timelineLength(const QList<Slice>& slices)
{
    qint64 total = 0;
    for (const Slice& s : slices)
        total += qint64(double(s.end - s.start) / s.speed);
    return total;
}

double outputMsOf(const QList<Slice>& slices, double recordingMs)
{
    double at = 0;
    // at is the output time before the current slice. With 0-2000 at speed 1 and 5000-9000 at
    // speed 2, recording time 6000 gives 2000 + 1000 / 2 = 2500, while 3000 lies in no slice. A
    // slice's end is not part of it.
    for (const Slice& s : slices) {
        if (recordingMs >= s.start && recordingMs < s.end)
            return at + (recordingMs - s.start) / s.speed;
        at += double(s.end - s.start) / s.speed;
    }
    return -1;
}

QList<double> sourceTimes(const QList<Slice>& slices, int fps)
{
    QList<double> times;
    for (const Slice& s : slices) {
        // The length is cut to whole milliseconds as in timelineLength, then rounded up to frames.
        // At 30 fps, 1000 ms at speed 2 lasts 500 ms, which is 15 frames whose source times lie
        // 66.7 ms apart; 510 ms would need 16.
        const qint64 lengthMs = qint64(double(s.end - s.start) / s.speed);
        const qint64 frames = qint64(std::ceil(fps * double(lengthMs) / 1000.0));
        for (qint64 k = 0; k < frames; ++k)
            times.append(double(s.start) + double(k) * 1000.0 / fps * s.speed);
    }
    return times;
}

QString screenVideoPath(const RecordMetadata& project)
{
    // Takes the first layer of type 0 that has a path. A relative path is resolved against the
    // project's assets folder; without such a layer the result is empty.
    for (const LayerSnapshot& layer : project.initialLayers()) {
        const QString path = project.layerVideoPaths().value(layer.layerId);
        if (layer.layerType == 0 && !path.isEmpty())
            return QFileInfo(path).isRelative() ? QDir(project.assetsDir()).filePath(path) : path;
    }
    return QString();
}

bool stepSliderTo(const std::function<double()>& saved, double target, double step)
{
    for (int i = 0; i < 120; ++i) {
        const double value = saved();
        // Half a step absorbs rounding in the saved value: for target 1.5 and step 0.1, 1.46 is
        // accepted and 1.4 gets another Right.
        if (std::abs(value - target) < step / 2)
            return true;
        pressKey(value < target ? QStringLiteral("Right") : QStringLiteral("Left"));
        // Waits for the press to reach the saved value, so the next round does not decide on an
        // old one and overshoot. A press that changes nothing in 1.5 s is followed by another.
        TestEnvironment::waitFor([&] { return saved() != value; }, 1500);
    }
    return false;
}

bool waitForEditor(qint64 recordedMs, EditorWindow* editor, const QMargins& shadow)
{
    quint32 window = 0;
    if (!TestEnvironment::waitFor([&] {
            const QList<quint32> windows = RecorderProcess::visibleWindows(QStringLiteral("^Korvanta Editor$"));
            window = windows.isEmpty() ? 0 : windows.first();
            return window != 0 && RecorderProcess::geometry(window).width() > 1000;
        }, 30000))
        return false;
    // Laid out: the recording's slice drawn along the timeline to its end.
    const auto sliceAt = [&](qint64 ms) {
        const QColor c = screenColour(QPoint(editor->xOf(ms, recordedMs), editor->sliceY()));
        return c.blue() > 200 && c.red() < 110 && c.green() < 140;
    };
    return TestEnvironment::waitFor([&] {
        // The rectangle is read anew each round because the window may still be moving or growing;
        // the places sampled below depend on it.
        editor->r = RecorderProcess::geometry(window).marginsRemoved(shadow);
        // The pointer off the timeline, where it would show the picture under it.
        xdo({QStringLiteral("mousemove"), QString::number(editor->r.center().x()), QString::number(editor->r.y() + 300)});
        // For 10000 ms the samples lie at 5000, 9920 and 10080: the slice must reach its end and
        // stop there. The last one is still on the timeline because xOf spreads length + 100 over
        // the width.
        return sliceAt(recordedMs / 2) && sliceAt(recordedMs - 80) && !sliceAt(recordedMs + 80);
    }, 30000);
}

bool openExportDialog(const EditorWindow& editor)
{
    clickAt(editor.right(434), editor.r.y() + 83);
    return TestEnvironment::waitFor(
        [&] { return screenText(editor.exportDialog()).contains(QStringLiteral("Resolution")); }, 15000);
}

bool choose720p30(const EditorWindow& editor, QString* shown)
{
    // Each list has to be opened before its entry can be clicked, so the four clicks keep this
    // order. The places count from the window's centre, where the dialog must already be open.
    const QPoint resolution = editor.centre(169, 69);
    clickAt(resolution.x(), resolution.y());
    const QPoint p720 = editor.centre(65, 242);
    clickAt(p720.x(), p720.y());
    const QPoint rate = editor.centre(-171, 164);
    clickAt(rate.x(), rate.y());
    const QPoint fps30 = editor.centre(-270, 272);
    clickAt(fps30.x(), fps30.y());
    return TestEnvironment::waitFor([&] {
        *shown = screenText(editor.exportDialog());
        // The reader takes a zero for an O at times.
        return shown->contains(QStringLiteral("720P")) && shown->contains(QRegularExpression(QStringLiteral("3[0O]+FPS")));
    }, 10000);
}

void startExport(const EditorWindow& editor)
{
    // Unlike clickAt, this returns right after the press, so the caller can watch the export from
    // its beginning.
    const QPoint start = editor.centre(274, 229);
    xdo({QStringLiteral("mousemove"), QString::number(start.x()), QString::number(start.y())});
    QTest::qWait(250);
    xdo({QStringLiteral("click"), QStringLiteral("1")});
}

bool waitForExportSuccess(const EditorWindow& editor, QString* shown, int timeoutMs)
{
    // The button's small white-on-blue text is read on its own as well: page segmentation of
    // the whole dialog sometimes passes over it.
    const QPoint openFolder = editor.centre(-1, 96);
    // A box of 180 x 40 around the button's centre. Each round therefore runs tesseract four
    // times, twice per area, which timeoutMs has to leave room for.
    const QRect buttonArea(openFolder.x() - 90, openFolder.y() - 20, 180, 40);
    return TestEnvironment::waitFor([&] {
        *shown = screenText(editor.exportResult()) + QLatin1Char(' ') + screenText(buttonArea);
        return shown->contains(QStringLiteral("Export successful")) && shown->contains(QStringLiteral("Open folder"));
    }, timeoutMs);
}

} // namespace Road
