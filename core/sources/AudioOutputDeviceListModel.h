#pragma once

#include "sources/AudioDeviceListModel.h"

// The sound output devices whose sound can be recorded, with the one chosen for recording.
class AudioOutputDeviceListModel : public AudioDeviceListModel
{
    Q_OBJECT
    QML_ANONYMOUS

public:
    enum AudioOutputDeviceRoles {
        DeviceIdRole = Qt::UserRole + 1,
        DeviceNameRole,
        IsDefaultRole,
        IsLoopbackRole,
        IsSelectedRole,
    };
    Q_ENUM(AudioOutputDeviceRoles)

    explicit AudioOutputDeviceListModel(QObject* parent = nullptr);
};
