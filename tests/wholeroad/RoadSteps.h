#pragma once

#include "project/RecordMetadata.h"

#include <QColor>
#include <QImage>
#include <QJsonObject>
#include <QList>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>

// What the whole-road tests share, on X11 and on the Wayland desktop: the pointer and keys
// through xdotool, the screen as the road sees it, the saved project read back, the editor's
// window and its export dialog.
namespace Road {

// How a road sees the screen (X11's root, or grim on the Wayland outputs) and the prefix of its
// pictures in the build tree's tests/screenshots.
struct View
{
    QString prefix;
    std::function<QImage(const QRect&)> grab;
};
// Set once by each road before its first step; X11's root and "whole-road-" until then.
void setView(View view);

QString settingsPath();
bool xdo(const QStringList& arguments);
// A click as a person makes it: the pointer goes there, rests, presses.
void clickAt(int x, int y);
void pressKey(const QString& key);

void screenshot(const QString& name, const QRect& area = QRect(0, 0, 3840, 1080));
QImage grab(const QRect& area);
QColor screenColour(const QPoint& at);
// The text on a part of the screen as tesseract reads it, enlarged three times, on one line:
// what it reads as shown and then with the colours inverted (for light text on a button).
QString screenText(const QRect& area);
// A decoded frame beside the step screenshots, twice its decoded size.
void saveFrame(const QString& name, const QImage& frame);

QJsonObject savedProject(const QString& path);

struct Slice
{
    qint64 start = 0;
    qint64 end = 0;
    double speed = 1;
};
QList<Slice> savedSlices(const QString& path);

struct Zoom
{
    qint64 start = 0;
    qint64 end = 0;
    double level = 0;
};
QList<Zoom> savedZooms(const QString& path);

qint64 timelineLength(const QList<Slice>& slices);
// Where a recording time lands in the export; -1 when its slice was removed.
double outputMsOf(const QList<Slice>& slices, double recordingMs);
// The source time of each exported frame: a slice's k-th frame shows its start plus k frames
// at its speed; each slice is a whole number of frames, its last one rounded up.
QList<double> sourceTimes(const QList<Slice>& slices, int fps);
// The recorded screen's video file.
QString screenVideoPath(const RecordMetadata& project);

// Presses an arrow on a focused slider until the saved value reaches the target.
bool stepSliderTo(const std::function<double()>& saved, double target, double step);

// The editor's window, maximised on the first monitor; its places as offsets from its edges.
struct EditorWindow
{
    QRect r;
    // The timeline's rows, each 44 px high, end at the window's bottom: the slice and zoom rows
    // lie higher the more rows are shown (the camera's is a third).
    int visibleTimelines = 3;
    int right(int fromRight) const { return r.x() + r.width() - fromRight; }
    int bottom(int fromBottom) const { return r.y() + r.height() - fromBottom; }
    QPoint centre(int dx, int dy) const { return r.center() + QPoint(dx, dy); }
    // The right panel's tab strip: 0 background, 1 cursor, 2 camera, 3 captions.
    void tab(int index) const { clickAt(right(344), r.y() + 88 + index * 50); }
    // Timeline places for a timeline length.
    int xOf(qint64 ms, qint64 length) const
    {
        return r.x() + 20 + qRound(double(ms) * (r.width() - 40) / double(length + 100));
    }
    int sliceY() const { return bottom(151 - (3 - visibleTimelines) * 44); }
    int zoomY() const { return bottom(95 - (3 - visibleTimelines) * 44); }
    int toolBarY() const { return bottom(253); }
    // The export dialog, centred on the window.
    QRect exportDialog() const { return QRect(r.center().x() - 360, r.center().y() - 290, 720, 580); }
    QRect exportResult() const { return QRect(r.center().x() - 280, r.center().y() - 150, 560, 300); }
};

// The editor's window once it shows a recording of that length as one slice along its timeline;
// its content lies inside the shadow a window that is not maximised draws around it.
bool waitForEditor(qint64 recordedMs, EditorWindow* editor, const QMargins& shadow = QMargins());

// The export button, and true once its dialog shows.
bool openExportDialog(const EditorWindow& editor);
// Sets 720P and 30FPS in the open dialog and reads them back; what it shows in *shown.
bool choose720p30(const EditorWindow& editor, QString* shown);
// The dialog's start button.
void startExport(const EditorWindow& editor);
// The dialog's result page says "Export successful" with its "Open folder" button.
bool waitForExportSuccess(const EditorWindow& editor, QString* shown, int timeoutMs = 15000);

} // namespace Road
