#pragma once

#include <QImage>
#include <QList>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QtGlobal>

#include <optional>

// A recording project made by a test: a screen and a camera MP4 whose every frame shows its
// own source time as a TimeBarcode, a system-sound and a microphone AAC track that are
// silent but for short clicks at known source times, a mouse track, an SRT file, and a slice
// list with cuts and a faster slice. It answers what an export of it must show and sound.
class BarcodeProject
{
public:
    struct Slice
    {
        qint64 startMs = 0;
        qint64 endMs = 0;
        double speed = 1.0;
    };

    struct Cue
    {
        qint64 startMs = 0;
        qint64 endMs = 0; // exclusive
        QString text;
    };

    struct Options
    {
        QSize screenSize{640, 360};
        QSize cameraSize{320, 240};
        QSize canvasSize{640, 360};
        int fps = 30;
        qint64 durationMs = 6000;
        // Two cuts (1500–2500 and 4000–4600) and a slice at twice the speed.
        QList<Slice> slices{{0, 1500, 1.0}, {2500, 4000, 2.0}, {4600, 6000, 1.0}};
        // Clicks fall on kept and on cut parts, at speed 1 and at speed 2.
        QList<qint64> systemClicksMs{300, 1200, 2000, 3100, 4300, 5000};
        QList<qint64> microphoneClicksMs{700, 1800, 3600, 4500, 5600};
        int canvasPadding = 0;
        bool withCamera = true;
        QString projectName = QStringLiteral("Demo");
        QString x264Preset = QStringLiteral("ultrafast");
        // When set, each video is this long piece made once and repeated by stream copy up to
        // the duration: long projects in little time (the code then repeats too).
        qint64 videoPieceMs = 0;
    };

    // Builds the project under rootDir (the project file "<session>.korvanta" and its assets
    // folder); false when a file could not be made.
    bool create(const QString& rootDir, const Options& options);
    bool create(const QString& rootDir) { return create(rootDir, Options{}); }

    const Options& options() const { return m_options; }
    QString projectPath() const { return m_projectPath; }
    QString assetsDir() const { return m_assetsDir; }
    // The screen recording in the assets folder.
    QString screenVideoPath() const;
    QString sessionId() const { return QStringLiteral("barcode_session"); }

    // The cues of the project's SRT file, in source time.
    static QList<Cue> cues();
    // The cue text shown at a source time; empty between cues.
    static QString cueAt(qint64 sourceMs);

    // Output length: Σ slice length / speed.
    double outputDurationMs() const;
    // Source time of output frame k (0-based) at fps: slice start + j·1000/fps·speed for the
    // slice's j-th frame, each slice having ceil(fps · length / speed / 1000) frames.
    QList<qint64> expectedSourceTimes(int fps) const;
    // Where a source time lands in an output at fps: each slice starts with its first frame
    // (slices round up to whole frames); empty when the time lies in a cut.
    std::optional<double> outputTimeOf(qint64 sourceMs, int fps) const;
    // Clicks of both tracks that a correct export keeps, at their output times, sorted.
    QList<double> expectedClickTimesMs(int fps) const;

    // The rectangle (output pixels) the screen picture fills on a canvas of this size with the
    // project's padding: fitted, centred.
    QRectF screenRectIn(QSize canvas) const;

    // Every decoded frame of a video file as images (RGB32); empty on failure.
    static QList<QImage> decodeFrames(const QString& path);
    // Onset times (ms) of clicks in interleaved float sound: a rise above the threshold after
    // at least 100 ms below it.
    static QList<double> clickOnsetsMs(const QList<float>& samples, int channels, int sampleRate);

private:
    bool writeVideo(const QString& path, QSize size, qint64 durationMs) const;
    bool writeRepeatedVideo(const QString& path, QSize size, qint64 durationMs) const;
    bool writeClicks(const QString& path, const QList<qint64>& clicks, double frequencyHz) const;
    bool writeMouseTrack(const QString& path) const;
    bool writeSrt(const QString& path) const;

    Options m_options;
    QString m_projectPath;
    QString m_assetsDir;
};
