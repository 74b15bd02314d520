#pragma once

#include "undo/commands/RecordedEditCommand.h"

#include <QString>
#include <QVariantMap>

// An element inserted into a track, kept as a snapshot so it can be inserted again.
class AddTrackElementCommand : public RecordedEditCommand
{
public:
    AddTrackElementCommand(QString trackId, QVariantMap elementData, int insertIndex,
                           QUndoCommand* parent = nullptr);
    ~AddTrackElementCommand() override;

    void undo() override;

protected:
    void applyNew() override;

private:
    QString elementId() const;

    QString m_trackId;
    QVariantMap m_elementData;
    int m_insertIndex;
};
