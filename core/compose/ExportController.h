#pragma once

#include <QObject>
#include <QSharedPointer>
#include <QString>

#include <memory>

class QThread;
class VideoComposer;

// What the editor's export dialog drives: the choices of format, resolution, frame rate and
// quality, the output folder and name (never overwriting a file), a size estimate, and one
// export at a time on a thread of its own with progress and exactly one end signal.
class ExportController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString defaultExportFileName READ defaultExportFileName NOTIFY defaultExportFileNameChanged FINAL)
    Q_PROPERTY(qint64 exportFileSizeEstimate READ exportFileSizeEstimate NOTIFY exportFileSizeEstimateChanged FINAL)

public:
    enum FileFormat { FileFormat_MP4 = 0 };
    Q_ENUM(FileFormat)
    enum Resolution { Original = 0, Res_4K, Res_2K, Res_1080P, Res_720P };
    Q_ENUM(Resolution)
    enum FrameRate { Fps_60 = 0, Fps_50, Fps_30, Fps_25, Fps_24, Fps_20, Fps_10 };
    Q_ENUM(FrameRate)
    enum Quality { Quality_Best = 0, Quality_High, Quality_Medium, Quality_Low };
    Q_ENUM(Quality)

    explicit ExportController(const QString& metaPath, QObject* parent = nullptr);
    ~ExportController() override;

    QString defaultExportFileName() const;
    qint64 exportFileSizeEstimate() const;

    // The output size for a resolution choice (the size itself for Original or another value).
    static QSize scaledSize(QSize size, int resolution);
    // The frames per second of a choice, or 0 for a value outside the list.
    static int framesPerSecond(int frameRate);
    // One file-name component from what the user typed: no folders, no control characters,
    // not "." or ".."; the fallback when nothing is left.
    static QString safeFileName(const QString& name, const QString& fallback);
    // folder/name.mp4, or name(1).mp4, name(2).mp4 … when that exists.
    static QString uniqueOutputPath(const QString& folder, const QString& name);

    bool isExporting() const;

signals:
    void defaultExportFileNameChanged();
    void exportFileSizeEstimateChanged();
    void updateProgress(float progress);
    void exportFinished(QString outputPath);
    void exportError(QString error);
    void exportCancelled();

public slots:
    void onComposeProgressUpdated(double progress, qlonglong currentFrame, qlonglong totalFrames);
    void onComposeFinished(QString outputPath);
    void onComposeError(QString error);
    void onComposeCancelled();

public:
    Q_INVOKABLE bool load();
    Q_INVOKABLE void close();
    Q_INVOKABLE void setOutputFileName(const QString& outputFileName) { m_outputFileName = outputFileName; }
    Q_INVOKABLE void setOutputPath(const QString& outputPath) { m_outputFolder = outputPath; }
    Q_INVOKABLE void setFileFormat(ExportController::FileFormat format);
    Q_INVOKABLE void setResolution(ExportController::Resolution resolution);
    Q_INVOKABLE void setFrameRate(ExportController::FrameRate frameRate);
    Q_INVOKABLE void setQuality(ExportController::Quality quality);
    Q_INVOKABLE void setExportParam(ExportController::FileFormat format, ExportController::Resolution resolution,
                                    ExportController::FrameRate frameRate, ExportController::Quality quality);
    Q_INVOKABLE void startExport();
    Q_INVOKABLE void cancelExport();

private:
    void joinThread();
    // Every choice changes the size estimate.
    template<typename Choice>
    void setChoice(Choice& member, Choice value)
    {
        member = value;
        emit exportFileSizeEstimateChanged();
    }

    QString m_metaPath;
    bool m_loaded = false;
    QString m_outputFileName;
    QString m_outputFolder;
    FileFormat m_fileFormat = FileFormat_MP4;
    Resolution m_resolution = Original;
    FrameRate m_frameRate = Fps_30;
    Quality m_quality = Quality_High;
    QSharedPointer<VideoComposer> m_composer;
    std::unique_ptr<QThread> m_thread;
    QString m_currentOutputPath;
};
