/*
 * Replays a trim by emitting requestTrimElement with the old or the new range. Start and end
 * travel in one signal, so the receiver gets the complete range and never a new start paired with
 * an old end. Successive trims of one element on one track become a single step.
 */
#include "undo/commands/TrackElementTrimCommand.h"

#include "undo/UndoManager.h"

#include <QDebug>

TrackElementTrimCommand::TrackElementTrimCommand(QString trackId, QString elementId,
                                                 qint64 oldStart, qint64 oldEnd, qint64 newStart,
                                                 qint64 newEnd, QUndoCommand* parent)
    : RecordedEditCommand(parent)
    , m_trackId(std::move(trackId))
    , m_elementId(std::move(elementId))
    , m_oldStart(oldStart)
    , m_oldEnd(oldEnd)
    , m_newStart(newStart)
    , m_newEnd(newEnd)
{
    setText(QObject::tr("裁剪元素"));
}

TrackElementTrimCommand::~TrackElementTrimCommand() = default;

void TrackElementTrimCommand::undo()
{
    qDebug() << "[TrackElementTrimCommand] Undo: Trim element" << m_elementId << "back to ["
             << m_oldStart << "," << m_oldEnd << "]";
    emit UndoManager::instance()->requestTrimElement(m_trackId, m_elementId, m_oldStart, m_oldEnd);
}

void TrackElementTrimCommand::applyNew()
{
    qDebug() << "[TrackElementTrimCommand] Redo: Trim element" << m_elementId << "to ["
             << m_newStart << "," << m_newEnd << "]";
    emit UndoManager::instance()->requestTrimElement(m_trackId, m_elementId, m_newStart, m_newEnd);
}

int TrackElementTrimCommand::id() const
{
    return 1002;
}

// Takes over both new edges and keeps the old ones: [0, 100] to [0, 80] followed by [0, 80] to
// [10, 80] becomes [0, 100] to [10, 80], so one undo restores [0, 100].
bool TrackElementTrimCommand::mergeWith(const QUndoCommand* other)
{
    const auto* trim = dynamic_cast<const TrackElementTrimCommand*>(other);
    if (!trim || trim->id() != id() || trim->m_trackId != m_trackId
        || trim->m_elementId != m_elementId)
        return false;
    m_newStart = trim->m_newStart;
    m_newEnd = trim->m_newEnd;
    return true;
}
