/*
 * Replays the removal of a track element through UndoManager's request signals, the mirror image
 * of AddTrackElementCommand: undo asks for an insertion, redo for a removal.
 */
#include "undo/commands/RemoveTrackElementCommand.h"

#include "undo/UndoManager.h"

#include <QDebug>

RemoveTrackElementCommand::RemoveTrackElementCommand(QString trackId, QString elementId,
                                                     QVariantMap elementData, int insertIndex,
                                                     QUndoCommand* parent)
    : RecordedEditCommand(parent)
    , m_trackId(std::move(trackId))
    , m_elementId(std::move(elementId))
    , m_elementData(std::move(elementData))
    , m_insertIndex(insertIndex)
{
    setText(QObject::tr("删除元素"));
}

RemoveTrackElementCommand::~RemoveTrackElementCommand() = default;

void RemoveTrackElementCommand::undo()
{
    qDebug() << "[RemoveTrackElementCommand] Undo: Restore element" << m_elementId;
    // The whole snapshot is sent, since the element is gone from the track and an id alone could
    // not rebuild it.
    emit UndoManager::instance()->requestAddElement(m_trackId, m_elementData, m_insertIndex);
}

void RemoveTrackElementCommand::applyNew()
{
    qDebug() << "[RemoveTrackElementCommand] Redo: Remove element" << m_elementId;
    // Uses the id given at construction, so redo does not depend on what the snapshot holds.
    emit UndoManager::instance()->requestRemoveElement(m_trackId, m_elementId);
}
