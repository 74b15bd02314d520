#pragma once

#include "editing/Preview.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSharedPointer>
#include <QString>

#include <memory>

class EditMetadata;
class ExportController;
class FrameData;
class HistoryListModel;
class RecordMetadata;
class SubtitleGenerator;

// What the editor's QML opens a project through: loads it, runs its preview and hands the
// composed frames to the preview item as FrameData objects (the receiver deletes them).
// One project at a time; everything it makes has no QObject parent and goes with the close.
class KorvantaEditor : public QObject
{
    Q_OBJECT
    // QML receives these objects from the Q_INVOKABLE getters: moc needs their full types.
    Q_MOC_INCLUDE("compose/ExportController.h")
    Q_MOC_INCLUDE("subtitles/SubtitleGenerator.h")
    Q_PROPERTY(QString projectName READ projectName NOTIFY projectNameChanged)
    Q_PROPERTY(bool pause READ pause NOTIFY pauseChanged)
    Q_PROPERTY(bool previewResolutionReduced READ previewResolutionReduced NOTIFY previewResolutionReducedChanged)

public:
    explicit KorvantaEditor(QObject* parent = nullptr);
    ~KorvantaEditor() override;

    QString projectName() const;
    bool pause() const;
    bool previewResolutionReduced() const;

    // For the edit-settings item, not for QML.
    void bindEditMetadata(EditMetadata* editMetadata);
    // The open project's model; null when closed (a model left by a failed load is not open).
    RecordMetadata* openProjectMetadata() const;
    void updateCanvasSize();
    void updateBackground();
    void updateCursor();
    void updateSubtitle();

signals:
    void updateFrame(FrameData* frameData);
    void updateCropFrame(FrameData* frameData);
    void updateRealTime(qlonglong timeMs);
    void projectNameChanged();
    void pauseChanged(bool isPause);
    void previewResolutionReducedChanged(bool reduced);

private slots:
    void onVideoClipSpeedChanged(int index, double speed);
    void onGotPreviewFrame(Preview::Frame frame);
    void onGotCropFrame(Preview::Frame frame);
    void onRealTimeChanged(qlonglong timeMs);
    void onPropertyChanged();
    void onReachEndPause();

public:
    Q_INVOKABLE bool openProject(const QString& metadataPath);
    Q_INVOKABLE void closeProject();
    Q_INVOKABLE bool isProjectOpen() const { return m_open; }
    Q_INVOKABLE void togglePause();
    Q_INVOKABLE qint64 convertDecodeMsToTimelineMs(qint64 decodeMs);
    // The recording time shown at a timeline time; -1 outside the edit or without a project.
    Q_INVOKABLE qint64 convertTimelineMsToDecodeMs(qint64 timelineMs);
    Q_INVOKABLE void seekToFrameByMs(qint64 ms);
    Q_INVOKABLE void peekFrameByMs(qint64 ms);
    Q_INVOKABLE void selectCropFrame(qint64 ms);
    Q_INVOKABLE QString getCurrentPreviewFrameImageUrl(bool includeCamera);
    Q_INVOKABLE QString getCurrentPreviewFrameImageUrl() { return getCurrentPreviewFrameImageUrl(true); }
    Q_INVOKABLE QString getCurrentPreviewCameraImageUrl();
    Q_INVOKABLE QRectF getCurrentPreviewCameraOutputRectNorm();
    Q_INVOKABLE SubtitleGenerator* subtitleGenerator() const;
    Q_INVOKABLE ExportController* exportController() const;
    Q_INVOKABLE HistoryListModel* historyListModel() const;
    Q_INVOKABLE QString metadataPath() const { return m_metadataPath; }
    Q_INVOKABLE bool checkProjectResourcesExist(const QString& korvantaFilePath);

private:
    bool initMetadata(const QString& metadataPath);
    bool initPreview();
    void initSubtitles();
    FrameData* wrapFrame(const GPUFrame& frame, qint64 timestampMs);
    void onEditProjectNameChanged();

    bool m_open = false;
    QString m_metadataPath;
    QSharedPointer<Preview> m_preview;
    QSharedPointer<RecordMetadata> m_project;
    QSharedPointer<SubtitleGenerator> m_subtitleGenerator;
    QPointer<EditMetadata> m_editMetadata;
    QSharedPointer<ExportController> m_exportController;
    QSharedPointer<HistoryListModel> m_historyListModel;
};
