/*
 * Declares the undo step for one property of a track element, addressed by ids and a name and not
 * by a pointer, so it can outlive the element object.
 */
#pragma once

#include "undo/commands/RecordedEditCommand.h"

#include <QString>
#include <QVariant>

// One property of a timeline element; successive changes of the same property merge.
class TrackElementPropertyCommand : public RecordedEditCommand
{
public:
    TrackElementPropertyCommand(QString trackId, QString elementId, QString propertyName,
                                QVariant oldValue, QVariant newValue,
                                QUndoCommand* parent = nullptr);
    ~TrackElementPropertyCommand() override;

    void undo() override;
    int id() const override;
    bool mergeWith(const QUndoCommand* other) override;

protected:
    void applyNew() override;

private:
    QString m_trackId;
    QString m_elementId;
    QString m_propertyName;
    QVariant m_oldValue;
    // Moves on with each merge, while m_oldValue keeps the value from before the first change.
    QVariant m_newValue;
};
