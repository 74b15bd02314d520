/*
 * Replays a change to one property of a track element by emitting requestSetElementProperty with
 * the old or the new value. Changes that follow each other merge when track, element and property
 * name all agree, so a run of small changes becomes one undo step.
 */
#include "undo/commands/TrackElementPropertyCommand.h"

#include "undo/UndoManager.h"

#include <QDebug>

TrackElementPropertyCommand::TrackElementPropertyCommand(QString trackId, QString elementId,
                                                         QString propertyName, QVariant oldValue,
                                                         QVariant newValue, QUndoCommand* parent)
    : RecordedEditCommand(parent)
    , m_trackId(std::move(trackId))
    , m_elementId(std::move(elementId))
    , m_propertyName(std::move(propertyName))
    , m_oldValue(std::move(oldValue))
    , m_newValue(std::move(newValue))
{
    setText(QObject::tr("修改%1").arg(m_propertyName));
}

TrackElementPropertyCommand::~TrackElementPropertyCommand() = default;

void TrackElementPropertyCommand::undo()
{
    qDebug() << "[TrackElementPropertyCommand] Undo:" << m_elementId << m_propertyName << "="
             << m_oldValue;
    emit UndoManager::instance()->requestSetElementProperty(m_trackId, m_elementId,
                                                            m_propertyName, m_oldValue);
}

void TrackElementPropertyCommand::applyNew()
{
    qDebug() << "[TrackElementPropertyCommand] Redo:" << m_elementId << m_propertyName << "="
             << m_newValue;
    emit UndoManager::instance()->requestSetElementProperty(m_trackId, m_elementId,
                                                            m_propertyName, m_newValue);
}

int TrackElementPropertyCommand::id() const
{
    // QUndoStack compares ids before it calls mergeWith(), so this must differ from the ids of the
    // other command classes.
    return 1005;
}

bool TrackElementPropertyCommand::mergeWith(const QUndoCommand* other)
{
    const auto* change = dynamic_cast<const TrackElementPropertyCommand*>(other);
    // The name has to match as well, or a change of one property would overwrite the recorded
    // value of another.
    if (!change || change->id() != id() || change->m_trackId != m_trackId
        || change->m_elementId != m_elementId || change->m_propertyName != m_propertyName)
        return false;
    // m_oldValue stays as it was: 0.5 to 0.7 followed by 0.7 to 0.9 becomes 0.5 to 0.9, and undo
    // goes back to 0.5.
    m_newValue = change->m_newValue;
    qDebug() << "[TrackElementPropertyCommand] Merged:" << m_elementId << m_propertyName
             << "old:" << m_oldValue << "-> new:" << m_newValue;
    return true;
}
