#pragma once

#include "subtitles/TranscribeConfig.h"
#include "subtitles/TranscribeStatus.h"
#include "subtitles/TranscriptResult.h"

#include <QLibrary>
#include <QObject>
#include <QString>

// Loads the speech transcriber plug-in at run time from the installation's plug-in folder
// (bin/plugins beside the executable), binds its C entry points and drives its transcriber
// object by method and signal names. Lives on the GUI thread; the transcriber's signals from
// its worker threads arrive here queued.
class TranscriberLoader : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isLoaded READ isLoaded NOTIFY loadedChanged)
    Q_PROPERTY(bool isAvailable READ isAvailable NOTIFY availableChanged)
    Q_PROPERTY(float progress READ progress NOTIFY progressChanged)

public:
    static constexpr const char* kPluginFileName = "libkorvanta_transcriber.so";

    explicit TranscriberLoader(QObject* parent = nullptr);
    ~TranscriberLoader() override;

    // The process-wide loader, never destroyed while the process runs.
    static TranscriberLoader* instance();

    // The installation's plug-in folder: "plugins" beside the executable.
    static QString pluginDirectory();
    // The plug-in file in that folder, or empty when it is not there.
    QString findPluginPath() const;
    // An empty path loads the installation's plug-in; any other must name a file inside the
    // plug-in folder.
    bool loadPlugin(const QString& path = QString());

    bool isLoaded() const { return m_handle != nullptr; }
    bool isAvailable() const { return m_handle != nullptr && m_transcriber != nullptr; }
    float progress() const { return m_progress; }
    TranscribeStatus status() const { return TranscribeStatus(m_status); }
    QString errorString() const { return m_error; }
    QString pluginVersion() const { return m_version; }

    bool loadModel(const QString& modelPath);
    bool isModelLoaded() const;
    void transcribeAsync(const QString& soundPath, const TranscribeConfig& config);
    void cancel();

    // Writes the result's segments in the system's SRT layout.
    static bool saveToSRT(const TranscriptResult& result, const QString& path);

signals:
    void loadedChanged(bool loaded);
    void availableChanged(bool available);
    void loadError(QString error);
    void progressChanged(float progress);
    void statusChanged(TranscribeStatus status);
    void transcriptionCompleted(TranscriptResult result);
    void transcriptionFailed(QString error);

public slots:
    void onProgressChanged(float progress);
    void onStatusChanged(TranscribeStatus status);

private:
    using CreateFunction = void* (*)();
    using DestroyFunction = void (*)(void*);
    using VersionFunction = const char* (*)();
    using TranscriberFunction = QObject* (*)(void*);

    bool fail(const QString& error);
    void connectTranscriberSignals();
    void unloadPlugin();
    // Forgets the entry points and unloads the library.
    void releaseLibrary();

    QLibrary m_library;
    void* m_handle = nullptr;
    QObject* m_transcriber = nullptr;
    QString m_error;
    QString m_version;
    float m_progress = 0.0f;
    int m_status = Status_Idle;
    CreateFunction m_create = nullptr;
    DestroyFunction m_destroy = nullptr;
    VersionFunction m_versionFunction = nullptr;
    TranscriberFunction m_getTranscriber = nullptr;
};
