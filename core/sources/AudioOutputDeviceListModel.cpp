/*
 * Passes the five fields in the order AudioOutputDeviceRoles numbers them.
 */
#include "sources/AudioOutputDeviceListModel.h"

AudioOutputDeviceListModel::AudioOutputDeviceListModel(QObject* parent)
    : AudioDeviceListModel({Field::Id, Field::Name, Field::IsDefault, Field::IsLoopback, Field::IsSelected}, parent)
{
}
