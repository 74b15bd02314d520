/*
 * Stands in for the sound captures and selection lists an AudioManager works with, so its tests
 * need no sound hardware. The factory copies its settings into a capture at creation, so a later
 * change to the factory reaches just the captures made after it. A capture logs its start and stop
 * calls in order and emits sound when a test calls deliver(). The lists offer the selection as a
 * Qt property, and the device list also offers rows through named roles.
 */
#pragma once

#include "capture/AudioCapture.h"

#include <QAbstractListModel>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QStringList>

// A sound capture driven by the test: it starts as told and emits what the test hands it.
class FakeAudioCapture : public AudioCapture
{
    Q_OBJECT

public:
    FakeAudioCapture(CaptureType type, QObject* parent)
        : AudioCapture(parent, true)
    {
        m_captureType = type;
    }

    bool start(const QString& deviceId) override
    {
        // Logged before the outcome is decided, so a refused start shows up in calls too.
        calls << QStringLiteral("start:") + deviceId;
        capturing = startSucceeds;
        return startSucceeds;
    }
    bool startWithProcess(uint pid) override
    {
        calls << QStringLiteral("startWithProcess:%1").arg(pid);
        // A pid in failingPids is refused, and the capture then counts as not capturing.
        capturing = !failingPids.contains(pid);
        return capturing;
    }
    bool supportsProcessCapture() const override { return processCapture; }
    void stop() override
    {
        calls << QStringLiteral("stop");
        capturing = false;
    }
    bool isCapturing() const override { return capturing; }
    AudioFormat format() const override { return audioFormat; }
    bool hasEstablishedInputFormat() const override { return established; }

    // Emits in the caller's thread, so a test can call it from a std::thread to have the block
    // arrive queued.
    void deliver(const AudioData& block) { emit audioCaptured(block); }

    QStringList calls;
    bool capturing = false;
    bool startSucceeds = true;
    bool processCapture = true;
    bool established = false;
    QSet<uint> failingPids;
    AudioFormat audioFormat;
};

// Makes the fakes for an AudioManager and keeps track of them.
class FakeCaptureFactory
{
public:
    AudioCapture* make(AudioCapture::CaptureType type, QObject* parent)
    {
        // The type picks which availability flag counts; null tells the caller that this kind of
        // capture cannot be had.
        if (type == AudioCapture::Microphone ? !microphoneAvailable : !systemAvailable)
            return nullptr;
        auto* capture = new FakeAudioCapture(type, parent);
        capture->failingPids = failingPids;
        capture->processCapture = processCapture;
        capture->audioFormat = type == AudioCapture::Microphone ? microphoneFormat : systemFormat;
        created.append(capture);
        return capture;
    }
    // The captures made for applications, after the first (system-sound) one.
    QList<QPointer<FakeAudioCapture>> applicationCaptures() const
    {
        QList<QPointer<FakeAudioCapture>> apps;
        for (const auto& capture : created) {
            // An entry turns null once its capture is deleted and is then skipped. With system,
            // microphone, 11 and a deleted 22 created, the result holds 11 alone.
            if (capture && capture != created.first() && capture->captureType() == AudioCapture::SystemAudio)
                apps.append(capture);
        }
        return apps;
    }

    // Creation order is kept and deleted captures stay as null entries, so positions do not shift.
    // The pointers do not own the captures.
    QList<QPointer<FakeAudioCapture>> created;
    bool systemAvailable = true;
    bool microphoneAvailable = true;
    bool processCapture = true;
    QSet<uint> failingPids;
    AudioFormat systemFormat;
    AudioFormat microphoneFormat;
};

// The output-device or microphone list as the sound routing reads it.
class FakeDeviceList : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(QString selectedDeviceId READ selectedDeviceId CONSTANT)

public:
    struct Device {
        QString id;
        QString name;
        bool isDefault = false;
    };

    // A plain field: changing it sends no model signals, so fill it before the rows are read.
    QList<Device> devices;
    QString selected;

    QString selectedDeviceId() const { return selected; }
    // A flat list: a valid parent is a row, and rows have no children.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(devices.size()); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= devices.size())
            return {};
        const Device& device = devices[index.row()];
        switch (role) {
        // These role numbers must agree with roleNames(), through which a reader can find them by
        // name.
        case Qt::UserRole + 1:
            return device.id;
        case Qt::UserRole + 2:
            return device.name;
        case Qt::UserRole + 3:
            return device.isDefault;
        default:
            return {};
        }
    }
    QHash<int, QByteArray> roleNames() const override
    {
        return {{Qt::UserRole + 1, "deviceId"}, {Qt::UserRole + 2, "deviceName"}, {Qt::UserRole + 3, "isDefault"}};
    }
};

// The application list as the sound routing reads it.
class FakeAppList : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(QList<quint32> selectedProcessIds READ selectedProcessIds CONSTANT)

public:
    QList<quint32> selected;

    QList<quint32> selectedProcessIds() const { return selected; }
    // There are no rows; the selection property is all this list has to offer.
    int rowCount(const QModelIndex& = {}) const override { return 0; }
    QVariant data(const QModelIndex&, int) const override { return {}; }
};
