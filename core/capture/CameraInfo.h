/*
 * Exposes one camera's details as properties that can be written and that signal their changes, so
 * a record is created empty and filled in afterwards. The fields are independent of each other:
 * setting the name does not run the name check, so whoever fills the record sets the virtual flag
 * as well.
 */
#pragma once

#include <QObject>
#include <QString>

// One camera as listed for the user.
class CameraInfo : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString deviceId READ deviceId WRITE setDeviceId NOTIFY deviceIdChanged)
    Q_PROPERTY(QString displayName READ displayName WRITE setDisplayName NOTIFY displayNameChanged)
    Q_PROPERTY(int index READ index WRITE setIndex NOTIFY indexChanged)
    Q_PROPERTY(bool isVirtual READ isVirtual WRITE setIsVirtual NOTIFY isVirtualChanged)
    Q_PROPERTY(bool isBuiltin READ isBuiltin WRITE setIsBuiltin NOTIFY isBuiltinChanged)

public:
    explicit CameraInfo(QObject* parent = nullptr);

    QString deviceId() const { return m_deviceId; }
    void setDeviceId(const QString& deviceId);
    QString displayName() const { return m_displayName; }
    void setDisplayName(const QString& displayName);
    int index() const { return m_index; }
    void setIndex(int index);
    bool isVirtual() const { return m_isVirtual; }
    void setIsVirtual(bool isVirtual);
    bool isBuiltin() const { return m_isBuiltin; }
    void setIsBuiltin(bool isBuiltin);

    // Whether a camera of that name is a software camera (streaming tools, phone bridges).
    static bool detectVirtualCamera(const QString& name);

signals:
    void deviceIdChanged();
    void displayNameChanged();
    void indexChanged();
    void isVirtualChanged();
    void isBuiltinChanged();

private:
    QString m_deviceId;
    QString m_displayName;
    // Stays 0 until it is set, which is also the index of the first camera in a list.
    int m_index = 0;
    bool m_isVirtual = false;
    // False also when nobody has set it.
    bool m_isBuiltin = false;
};
