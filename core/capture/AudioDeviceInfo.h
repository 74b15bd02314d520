/*
 * Carries four values that are fixed at construction; there are no setters or change signals,
 * which is what lets the properties be CONSTANT, so a device that changes needs a new object.
 */
#pragma once

#include <QObject>
#include <QString>

// One microphone or sound output device as listed for the user.
class AudioDeviceInfo : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString id READ id CONSTANT)
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(bool isDefault READ isDefault CONSTANT)
    Q_PROPERTY(bool isLoopback READ isLoopback CONSTANT)

public:
    // Leaves id and name empty and both flags false.
    explicit AudioDeviceInfo(QObject* parent = nullptr);
    AudioDeviceInfo(const QString& id, const QString& name, bool isDefault, bool isLoopback,
                    QObject* parent = nullptr);

    QString id() const { return m_id; }
    QString name() const { return m_name; }
    bool isDefault() const { return m_isDefault; }
    bool isLoopback() const { return m_isLoopback; }

private:
    QString m_id;
    QString m_name;
    bool m_isDefault = false;
    bool m_isLoopback = false;
};
