/*
 * Keeps the selection of a device list as a row number, so removing rows has to correct it.
 * setSelectedIndex is the common route for choosing by row, by id or by default flag; it refreshes
 * the rows affected and then signals the index and id. The constructor's field list decides which
 * roles exist, and roleNames, recordData and roleOf all translate through it.
 */
#include "sources/AudioDeviceListModel.h"

namespace {

QByteArray roleNameOf(int field)
{
    // Indexed by the numeric value of Field, so the order must match that enum.
    static const QByteArray names[] = {"deviceId", "deviceName", "isDefault", "isLoopback", "isSelected"};
    return names[field];
}

} // namespace

AudioDeviceListModel::AudioDeviceListModel(const QList<Field>& roleFields, QObject* parent)
    : OwnedRecordListModel(parent)
    , m_roleFields(roleFields)
{
}

bool AudioDeviceListModel::addDevice(AudioDeviceInfo* device)
{
    if (!appendRecord(device, true))
        return false;
    // A later default device does not displace an existing selection.
    if (device->isDefault() && m_selectedIndex < 0)
        setSelectedIndex(recordCount() - 1);
    return true;
}

bool AudioDeviceListModel::removeDevice(const QString& deviceId)
{
    const int row = rowOfKey(deviceId);
    if (row < 0)
        return false;
    removeRecordAt(row);
    // With row 3 selected, removing row 1 moves the selection to 2 and the device id stays the
    // same, so its signal is not sent; removing row 3 clears the selection.
    if (row == m_selectedIndex) {
        setSelectedIndex(-1);
    } else if (row < m_selectedIndex) {
        // The same device, one row up.
        --m_selectedIndex;
        emit selectedIndexChanged();
    }
    return true;
}

void AudioDeviceListModel::clear()
{
    if (!clearRecords([this] { m_selectedIndex = -1; }))
        return;
    emit selectedIndexChanged();
    emit selectedDeviceIdChanged();
}

AudioDeviceInfo* AudioDeviceListModel::deviceAt(int index) const
{
    return isRow(index) ? recordAt<AudioDeviceInfo>(index) : nullptr;
}

void AudioDeviceListModel::selectDeviceById(const QString& deviceId)
{
    const int row = rowOfKey(deviceId);
    if (row >= 0)
        setSelectedIndex(row);
}

void AudioDeviceListModel::setSelectedIndex(int index)
{
    if (!isRow(index))
        index = -1;
    if (index == m_selectedIndex)
        return;
    const int previous = m_selectedIndex;
    // Stored before any signal, because recordData compares rows with it when views read
    // IsSelected again.
    m_selectedIndex = index;
    const QList<int> roles {roleOf(Field::IsSelected)};
    if (isRow(previous))
        emit dataChanged(this->index(previous), this->index(previous), roles);
    if (isRow(index))
        emit dataChanged(this->index(index), this->index(index), roles);
    emit selectedIndexChanged();
    emit selectedDeviceIdChanged();
}

QString AudioDeviceListModel::selectedDeviceId() const
{
    return isRow(m_selectedIndex) ? recordAt<AudioDeviceInfo>(m_selectedIndex)->id() : QString();
}

QHash<int, QByteArray> AudioDeviceListModel::roleNames() const
{
    QHash<int, QByteArray> names;
    for (int i = 0; i < m_roleFields.size(); ++i)
        names.insert(Qt::UserRole + 1 + i, roleNameOf(int(m_roleFields.at(i))));
    return names;
}

QVariant AudioDeviceListModel::recordData(int row, int role) const
{
    // With the output list's fields, Qt::UserRole + 3 gives field 2, IsDefault; a role outside the
    // list yields an empty value.
    const int field = role - (Qt::UserRole + 1);
    if (field < 0 || field >= m_roleFields.size())
        return {};
    const AudioDeviceInfo* device = recordAt<AudioDeviceInfo>(row);
    switch (m_roleFields.at(field)) {
    case Field::Id:
        return device->id();
    case Field::Name:
        return device->name();
    case Field::IsDefault:
        return device->isDefault();
    case Field::IsLoopback:
        return device->isLoopback();
    case Field::IsSelected:
        return row == m_selectedIndex;
    }
    return {};
}

QVariant AudioDeviceListModel::keyOf(const QObject* record) const
{
    return static_cast<const AudioDeviceInfo*>(record)->id();
}

// The reverse of recordData's step: IsSelected at position 4 is Qt::UserRole + 5.
int AudioDeviceListModel::roleOf(Field field) const
{
    return Qt::UserRole + 1 + int(m_roleFields.indexOf(field));
}
