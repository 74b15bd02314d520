/*
 * Replays the adding of a track element by emitting UndoManager's request signals: undo asks for
 * the removal by id, redo asks for the insertion of the stored snapshot at its old index.
 */
#include "undo/commands/AddTrackElementCommand.h"

#include "undo/UndoManager.h"

#include <QDebug>

AddTrackElementCommand::AddTrackElementCommand(QString trackId, QVariantMap elementData,
                                               int insertIndex, QUndoCommand* parent)
    : RecordedEditCommand(parent)
    , m_trackId(std::move(trackId))
    , m_elementData(std::move(elementData))
    , m_insertIndex(insertIndex)
{
    setText(QObject::tr("添加元素"));
}

AddTrackElementCommand::~AddTrackElementCommand() = default;

QString AddTrackElementCommand::elementId() const
{
    // The id is read from the snapshot; a map without "elementId" gives an empty string, so undo
    // would name no element.
    return m_elementData.value(QStringLiteral("elementId")).toString();
}

void AddTrackElementCommand::undo()
{
    const QString id = elementId();
    qDebug() << "[AddTrackElementCommand] Undo: Remove element" << id;
    emit UndoManager::instance()->requestRemoveElement(m_trackId, id);
}

void AddTrackElementCommand::applyNew()
{
    qDebug() << "[AddTrackElementCommand] Redo: Add element" << elementId();
    emit UndoManager::instance()->requestAddElement(m_trackId, m_elementData, m_insertIndex);
}
