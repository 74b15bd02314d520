#pragma once

#include "undo/commands/RecordedEditCommand.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

// Sets a named property of an object back and forth; a destroyed target is left alone.
class PropertyChangeCommand : public RecordedEditCommand
{
public:
    PropertyChangeCommand(QObject* target, QString propertyName, QVariant oldValue,
                          QVariant newValue, QString text, QUndoCommand* parent = nullptr);
    ~PropertyChangeCommand() override;

    void undo() override;
    int id() const override;
    bool mergeWith(const QUndoCommand* other) override;

protected:
    void applyNew() override;

private:
    QPointer<QObject> m_target;
    QString m_propertyName;
    QVariant m_oldValue;
    QVariant m_newValue;
};
