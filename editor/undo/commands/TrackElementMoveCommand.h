#pragma once

#include "undo/commands/RecordedEditCommand.h"

#include <QString>

// A timeline element moved to a new start; successive moves of one element merge.
class TrackElementMoveCommand : public RecordedEditCommand
{
public:
    TrackElementMoveCommand(QString trackId, QString elementId, qint64 oldPosition,
                            qint64 newPosition, QUndoCommand* parent = nullptr);
    ~TrackElementMoveCommand() override;

    void undo() override;
    int id() const override;
    bool mergeWith(const QUndoCommand* other) override;

protected:
    void applyNew() override;

private:
    QString m_trackId;
    QString m_elementId;
    qint64 m_oldPosition;
    qint64 m_newPosition;
};
