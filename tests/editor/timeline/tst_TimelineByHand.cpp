// The timeline of the real editor, driven by hand through xdotool: a zoom step dragged into
// its neighbour stops at it, the split tool cuts a slice, Ctrl+Z takes the cut back; each
// change reaches the saved project.
#include "project/RecordMetadata.h"
#include "project/VideoClipListModel.h"
#include "project/ZoomEvent.h"
#include "project/ZoomEventListModel.h"
#include "BarcodeProject.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QString tool(const QStringList& arguments)
{
    QByteArray output;
    if (TestEnvironment::run(QStringLiteral("xdotool"), arguments, &output, 15000) != 0)
        return QString();
    return QString::fromUtf8(output).trimmed();
}

void screenshot(const QString& name)
{
    const QString folder = qEnvironmentVariable("KORVANTA_BUILD_DIR") + QStringLiteral("/tests/screenshots");
    QDir().mkpath(folder);
    QGuiApplication::primaryScreen()->grabWindow(0, 0, 0, 1920, 1080).save(folder + QLatin1Char('/') + name + ".png");
}

struct Span
{
    qint64 start;
    qint64 end;
};

QList<Span> savedZooms(const QString& path)
{
    RecordMetadata saved;
    QList<Span> spans;
    if (!saved.load(path))
        return spans;
    for (const ZoomEvent& event : saved.zoomEventListModel()->clips())
        spans.append({event.startMs(), event.endMs()});
    return spans;
}

int savedSliceCount(const QString& path)
{
    RecordMetadata saved;
    return saved.load(path) ? saved.videoClipListModel()->count() : -1;
}

} // namespace

TEST(TimelineByHand, DragSplitAndUndo)
{
    QTemporaryDir dir;
    BarcodeProject project;
    BarcodeProject::Options options;
    options.durationMs = 6000;
    options.slices = {{0, 6000, 1.0}};
    options.withCamera = false;
    ASSERT_TRUE(project.create(dir.path(), options));
    {
        RecordMetadata metadata;
        ASSERT_TRUE(metadata.load(project.projectPath()));
        ZoomEvent first(QStringLiteral("zoom_a"));
        first.setStartMs(1000);
        first.setEndMs(2000);
        first.setZooms(2.0);
        ZoomEvent second(QStringLiteral("zoom_b"));
        second.setStartMs(3000);
        second.setEndMs(4000);
        second.setZooms(2.0);
        metadata.zoomEventListModel()->addZoomEvent(first);
        metadata.zoomEventListModel()->addZoomEvent(second);
        ASSERT_TRUE(metadata.save());
    }

    QProcess editor;
    editor.setProcessChannelMode(QProcess::ForwardedChannels);
    editor.start(qEnvironmentVariable("KORVANTA_BUILD_DIR") + QStringLiteral("/bin/KorvantaEditUI"),
                 {"--project", project.projectPath()});
    QString window;
    ASSERT_TRUE(TestEnvironment::waitFor([&] {
        window = tool({"search", "--onlyvisible", "--name", "^Korvanta Editor$"});
        return !window.isEmpty();
    }, 30000));
    QTest::qWait(2500);
    // The window is maximised on the first monitor: the timeline (slices and zoom steps, no
    // camera track) sits at the bottom, 10 px in; its track area starts 20 px from the left.
    // Its size from the window manager (the task bar takes the bottom of the screen).
    int width = 0;
    int height = 0;
    const QString geometry = tool({"getwindowgeometry", window.section(QLatin1Char('\n'), 0, 0)});
    const QString size = geometry.section(QStringLiteral("Geometry: "), 1).section(QLatin1Char('\n'), 0, 0);
    width = size.section(QLatin1Char('x'), 0, 0).toInt();
    height = size.section(QLatin1Char('x'), 1, 1).toInt();
    ASSERT_GT(width, 1000) << geometry.toStdString();
    ASSERT_GT(height, 600) << geometry.toStdString();
    const double pixelsPerSecond = (width - 40) / 6.1;  // 6 s shown and 100 ms more
    const auto xOf = [&](qint64 ms) { return QString::number(qRound(20 + ms / 1000.0 * pixelsPerSecond)); };
    const int panelTop = height - 10 - 173;
    const QString sliceY = QString::number(panelTop + 53 + 24);
    const QString zoomY = QString::number(panelTop + 53 + 56 + 24);
    screenshot(QStringLiteral("editor-timeline"));

    // Drag the first zoom step right, far past its neighbour.
    tool({"mousemove", "--sync", xOf(1500), zoomY});
    QTest::qWait(200);
    tool({"mousedown", "1"});
    for (qint64 ms = 1600; ms <= 4500; ms += 100) {
        tool({"mousemove", "--sync", xOf(ms), zoomY});
        QTest::qWait(15);
    }
    tool({"mouseup", "1"});
    ASSERT_TRUE(TestEnvironment::waitFor([&] {
        const QList<Span> zooms = savedZooms(project.projectPath());
        return zooms.size() == 2 && zooms[0].start != 1000;
    }, 5000)) << "the move is saved";
    QList<Span> zooms = savedZooms(project.projectPath());
    EXPECT_EQ(zooms[0].end, 3000) << "stops at its neighbour";
    EXPECT_EQ(zooms[0].start, 2000);
    EXPECT_EQ(zooms[1].start, 3000);
    screenshot(QStringLiteral("editor-timeline-dragged"));

    // The split tool, then a click on the slice.
    const int toolBarY = panelTop - 25;
    tool({"mousemove", "--sync", QString::number(width - 380 - 14), QString::number(toolBarY)});
    QTest::qWait(200);
    tool({"click", "1"});
    QTest::qWait(300);
    for (qint64 ms = 2000; ms <= 2500; ms += 100) {
        tool({"mousemove", "--sync", xOf(ms), sliceY});
        QTest::qWait(30);
    }
    QTest::qWait(300);
    screenshot(QStringLiteral("editor-timeline-cut-tool"));
    tool({"click", "1"});
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return savedSliceCount(project.projectPath()) == 2; }, 5000))
        << "the cut is saved";
    tool({"key", "ctrl+z"});
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return savedSliceCount(project.projectPath()) == 1; }, 5000))
        << "undo takes the cut back";

    editor.terminate();
    if (!editor.waitForFinished(5000)) {
        editor.kill();
        editor.waitForFinished();
    }
}
