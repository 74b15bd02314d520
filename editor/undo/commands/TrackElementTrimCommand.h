/*
 * Declares the undo step for a trim, holding the range before and after it.
 */
#pragma once

#include "undo/commands/RecordedEditCommand.h"

#include <QString>

// A timeline element given a new range; successive trims of one element merge.
class TrackElementTrimCommand : public RecordedEditCommand
{
public:
    TrackElementTrimCommand(QString trackId, QString elementId, qint64 oldStart, qint64 oldEnd,
                            qint64 newStart, qint64 newEnd, QUndoCommand* parent = nullptr);
    ~TrackElementTrimCommand() override;

    void undo() override;
    int id() const override;
    bool mergeWith(const QUndoCommand* other) override;

protected:
    void applyNew() override;

private:
    QString m_trackId;
    QString m_elementId;
    qint64 m_oldStart;
    qint64 m_oldEnd;
    // The new range is replaced by each merged trim, while the old range stays that of the first
    // one, which undo returns to.
    qint64 m_newStart;
    qint64 m_newEnd;
};
