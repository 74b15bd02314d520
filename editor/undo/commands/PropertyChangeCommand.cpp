/*
 * Replays a property change by calling setProperty on the target object itself, with no detour
 * through UndoManager's signals. The command does not own the target, so both directions check
 * that it still exists before they write.
 */
#include "undo/commands/PropertyChangeCommand.h"

#include <QDebug>

PropertyChangeCommand::PropertyChangeCommand(QObject* target, QString propertyName,
                                             QVariant oldValue, QVariant newValue, QString text,
                                             QUndoCommand* parent)
    : RecordedEditCommand(parent)
    , m_target(target)
    , m_propertyName(std::move(propertyName))
    , m_oldValue(std::move(oldValue))
    , m_newValue(std::move(newValue))
{
    // An empty text falls back to a label with the property name: "opacity" gives "修改 opacity".
    setText(text.isEmpty() ? QObject::tr("修改 %1").arg(m_propertyName) : text);
}

PropertyChangeCommand::~PropertyChangeCommand() = default;

void PropertyChangeCommand::undo()
{
    // The QPointer turns null when the target is destroyed, yet the command stays in the history;
    // the step is then passed without a change.
    if (!m_target) {
        qWarning() << "[PropertyChangeCommand] Undo: target object has been deleted";
        return;
    }
    qDebug() << "[PropertyChangeCommand] Undo:" << m_propertyName << "from" << m_newValue << "to"
             << m_oldValue;
    m_target->setProperty(m_propertyName.toUtf8().constData(), m_oldValue);
}

void PropertyChangeCommand::applyNew()
{
    if (!m_target) {
        qWarning() << "[PropertyChangeCommand] Redo: target object has been deleted";
        return;
    }
    qDebug() << "[PropertyChangeCommand] Redo:" << m_propertyName << "from" << m_oldValue << "to"
             << m_newValue;
    m_target->setProperty(m_propertyName.toUtf8().constData(), m_newValue);
}

int PropertyChangeCommand::id() const
{
    // An id other than -1 makes QUndoStack offer a following command with the same id to
    // mergeWith(), which declines here, so both stay on the stack.
    return 1000;
}

bool PropertyChangeCommand::mergeWith(const QUndoCommand* other)
{
    if (!other) {
        qWarning() << "[PropertyChangeCommand] mergeWith: other is null";
        return false;
    }
    const auto* change = dynamic_cast<const PropertyChangeCommand*>(other);
    if (!change) {
        qWarning() << "[PropertyChangeCommand] mergeWith: dynamic_cast failed";
        return false;
    }
    if (!m_target || !change->m_target)
        qWarning() << "[PropertyChangeCommand] mergeWith: target object is null";
    // Each property change stays its own step, so every gesture can be undone alone.
    return false;
}
