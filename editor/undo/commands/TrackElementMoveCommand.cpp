/*
 * Replays a move along the timeline by emitting requestMoveElement with the old or the new
 * position. Moves of the same element on the same track that follow each other on the stack
 * collapse into one step.
 */
#include "undo/commands/TrackElementMoveCommand.h"

#include "undo/UndoManager.h"

#include <QDebug>

TrackElementMoveCommand::TrackElementMoveCommand(QString trackId, QString elementId,
                                                 qint64 oldPosition, qint64 newPosition,
                                                 QUndoCommand* parent)
    : RecordedEditCommand(parent)
    , m_trackId(std::move(trackId))
    , m_elementId(std::move(elementId))
    , m_oldPosition(oldPosition)
    , m_newPosition(newPosition)
{
    setText(QStringLiteral("TrackMoveCommand"));
}

TrackElementMoveCommand::~TrackElementMoveCommand() = default;

void TrackElementMoveCommand::undo()
{
    qDebug() << "[TrackElementMoveCommand] Undo: Move element" << m_elementId << "back to"
             << m_oldPosition;
    emit UndoManager::instance()->requestMoveElement(m_trackId, m_elementId, m_oldPosition);
}

void TrackElementMoveCommand::applyNew()
{
    qDebug() << "[TrackElementMoveCommand] Redo: Move element" << m_elementId << "to"
             << m_newPosition;
    emit UndoManager::instance()->requestMoveElement(m_trackId, m_elementId, m_newPosition);
}

int TrackElementMoveCommand::id() const
{
    return 1001;
}

// QUndoStack calls this on the command already on top. Only the end position is taken over: 0 to
// 100 followed by 100 to 250 becomes 0 to 250, and one undo returns to 0. After true the stack
// deletes the other command.
bool TrackElementMoveCommand::mergeWith(const QUndoCommand* other)
{
    const auto* move = dynamic_cast<const TrackElementMoveCommand*>(other);
    if (!move || move->id() != id() || move->m_trackId != m_trackId
        || move->m_elementId != m_elementId)
        return false;
    m_newPosition = move->m_newPosition;
    return true;
}
