/*
 * Builds a device record either with empty strings and false flags or with all four values at
 * once.
 */
#include "capture/AudioDeviceInfo.h"

AudioDeviceInfo::AudioDeviceInfo(QObject* parent)
    : QObject(parent)
{
}

AudioDeviceInfo::AudioDeviceInfo(const QString& id, const QString& name, bool isDefault,
                                 bool isLoopback, QObject* parent)
    : QObject(parent)
    , m_id(id)
    , m_name(name)
    , m_isDefault(isDefault)
    , m_isLoopback(isLoopback)
{
}
