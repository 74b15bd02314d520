#pragma once

#include "undo/commands/RecordedEditCommand.h"

#include <QString>
#include <QVariantMap>

// An element removed from a track, with the snapshot that puts it back where it was.
class RemoveTrackElementCommand : public RecordedEditCommand
{
public:
    RemoveTrackElementCommand(QString trackId, QString elementId, QVariantMap elementData,
                              int insertIndex, QUndoCommand* parent = nullptr);
    ~RemoveTrackElementCommand() override;

    void undo() override;

protected:
    void applyNew() override;

private:
    QString m_trackId;
    QString m_elementId;
    QVariantMap m_elementData;
    int m_insertIndex;
};
