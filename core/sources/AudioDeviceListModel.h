#pragma once

#include "capture/AudioDeviceInfo.h"
#include "sources/OwnedRecordListModel.h"

// What the output-device and microphone lists share: devices keyed by id, and one selected
// device, which starts as the first device flagged as the system default.
class AudioDeviceListModel : public OwnedRecordListModel
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int selectedIndex READ selectedIndex WRITE setSelectedIndex NOTIFY selectedIndexChanged)
    Q_PROPERTY(QString selectedDeviceId READ selectedDeviceId NOTIFY selectedDeviceIdChanged)

public:
    // Takes the record over as its Qt parent.
    Q_INVOKABLE bool addDevice(AudioDeviceInfo* device);
    Q_INVOKABLE bool removeDevice(const QString& deviceId);
    Q_INVOKABLE void clear();
    Q_INVOKABLE AudioDeviceInfo* deviceAt(int index) const;
    Q_INVOKABLE void selectDevice(int index) { setSelectedIndex(index); }
    Q_INVOKABLE void selectDeviceById(const QString& deviceId);

    int selectedIndex() const { return m_selectedIndex; }
    // An index outside the rows selects nothing.
    void setSelectedIndex(int index);
    QString selectedDeviceId() const;

    QHash<int, QByteArray> roleNames() const override;

signals:
    void selectedIndexChanged();
    void selectedDeviceIdChanged();

protected:
    enum class Field { Id, Name, IsDefault, IsLoopback, IsSelected };

    // The model's roles are these fields, numbered from Qt::UserRole + 1 in this order.
    AudioDeviceListModel(const QList<Field>& roleFields, QObject* parent);

    QVariant recordData(int row, int role) const override;
    QVariant keyOf(const QObject* record) const override;

private:
    int roleOf(Field field) const;

    const QList<Field> m_roleFields;
    int m_selectedIndex = -1;
};
