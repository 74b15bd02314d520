/*
 * Exposes an application's identity to Qt's property system as constants, with the selection as
 * the one property that can change. The identity is set at construction and has no setters, so a
 * changed application needs a new object.
 */
#pragma once

#include <QObject>
#include <QString>

// One running application whose sound can be captured on its own.
class AudioAppInfo : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString sessionId READ sessionId CONSTANT)
    Q_PROPERTY(QString displayName READ displayName CONSTANT)
    Q_PROPERTY(QString processName READ processName CONSTANT)
    Q_PROPERTY(uint processId READ processId CONSTANT)
    Q_PROPERTY(QString iconPath READ iconPath CONSTANT)
    Q_PROPERTY(bool isSelected READ isSelected WRITE setIsSelected NOTIFY isSelectedChanged)

public:
    // Leaves the texts empty and the process id 0.
    explicit AudioAppInfo(QObject* parent = nullptr);
    AudioAppInfo(uint processId, const QString& displayName, const QString& processName,
                 const QString& iconPath, QObject* parent = nullptr);

    QString sessionId() const { return m_sessionId; }
    QString displayName() const { return m_displayName; }
    QString processName() const { return m_processName; }
    uint processId() const { return m_processId; }
    QString iconPath() const { return m_iconPath; }
    bool isSelected() const { return m_isSelected; }
    void setIsSelected(bool isSelected);

signals:
    void isSelectedChanged();

private:
    // The process id as decimal text, 4242 as "4242"; empty after the default constructor.
    QString m_sessionId;
    QString m_displayName;
    QString m_processName;
    uint m_processId = 0;
    QString m_iconPath;
    bool m_isSelected = false;
};
