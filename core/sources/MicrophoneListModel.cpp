/*
 * Fixes which device fields the shared audio list shows for microphones: id, name, default flag
 * and selection.
 */
#include "sources/MicrophoneListModel.h"

MicrophoneListModel::MicrophoneListModel(QObject* parent)
    : AudioDeviceListModel({Field::Id, Field::Name, Field::IsDefault, Field::IsSelected}, parent)
{
}
