#pragma once

#include "sources/AudioDeviceListModel.h"

// The microphones, with the one chosen for recording.
class MicrophoneListModel : public AudioDeviceListModel
{
    Q_OBJECT
    QML_ANONYMOUS

public:
    enum MicrophoneRoles {
        DeviceIdRole = Qt::UserRole + 1,
        DeviceNameRole,
        IsDefaultRole,
        IsSelectedRole,
    };
    Q_ENUM(MicrophoneRoles)

    explicit MicrophoneListModel(QObject* parent = nullptr);
};
