/*
 * Puts one shared QUndoStack behind an interface for C++ and QML. The typed push methods each
 * build a command and pass it to push, which hands it to the stack. State is read straight from
 * the stack without a cached copy, and the stack's signals are passed on as the manager's own.
 */
#include "undo/UndoManager.h"

#include "undo/commands/AddTrackElementCommand.h"
#include "undo/commands/PropertyChangeCommand.h"
#include "undo/commands/RemoveTrackElementCommand.h"
#include "undo/commands/TrackElementMoveCommand.h"
#include "undo/commands/TrackElementPropertyCommand.h"
#include "undo/commands/TrackElementTrimCommand.h"

#include <QDebug>
#include <QQmlEngine>
#include <QUndoStack>

namespace {
// Counted in steps on the stack, where a whole macro is one: the 101st step drops the oldest.
constexpr int kUndoLimit = 100;
}

UndoManager* UndoManager::s_instance = nullptr;

UndoManager* UndoManager::instance()
{
    if (!s_instance)
        s_instance = new UndoManager();
    return s_instance;
}

// QML gets the same object as C++ callers of instance(), so both share one history. C++ ownership
// keeps the engine from deleting an object that s_instance still points to.
UndoManager* UndoManager::create(QQmlEngine*, QJSEngine*)
{
    UndoManager* manager = instance();
    QQmlEngine::setObjectOwnership(manager, QQmlEngine::CppOwnership);
    return manager;
}

UndoManager::UndoManager()
    : m_stack(new QUndoStack(this))
{
    connect(m_stack, &QUndoStack::canUndoChanged, this, &UndoManager::canUndoChanged);
    connect(m_stack, &QUndoStack::canRedoChanged, this, &UndoManager::canRedoChanged);
    connect(m_stack, &QUndoStack::undoTextChanged, this, &UndoManager::undoTextChanged);
    connect(m_stack, &QUndoStack::redoTextChanged, this, &UndoManager::redoTextChanged);
    connect(m_stack, &QUndoStack::cleanChanged, this, &UndoManager::cleanChanged);
    // The stack has no count signal: a count change always comes with an index signal.
    connect(m_stack, &QUndoStack::indexChanged, this, [this](int index) {
        emit indexChanged(index);
        emit countChanged(m_stack->count());
    });
    // Set while the stack is still empty, the only state in which QUndoStack accepts a limit.
    m_stack->setUndoLimit(kUndoLimit);
    qDebug() << "[UndoManager] Initialized with undo limit:" << m_stack->undoLimit();
}

bool UndoManager::canUndo() const { return m_stack->canUndo(); }
bool UndoManager::canRedo() const { return m_stack->canRedo(); }
QString UndoManager::undoText() const { return m_stack->undoText(); }
QString UndoManager::redoText() const { return m_stack->redoText(); }
bool UndoManager::isClean() const { return m_stack->isClean(); }
int UndoManager::count() const { return m_stack->count(); }
int UndoManager::index() const { return m_stack->index(); }

// Takes over the command. QUndoStack calls its redo() during the push and discards any steps that
// were undone before.
void UndoManager::push(QUndoCommand* command)
{
    if (!command)
        return;
    // Copied first because the stack may delete the command while pushing, for example after
    // merging it into the previous one.
    const QString text = command->text();
    m_stack->push(command);
    qDebug() << "[UndoManager] Pushed command:" << text << "| Stack count:" << m_stack->count();
}

void UndoManager::undo()
{
    // Also false while a macro is open, so an undo in the middle of a macro is ignored.
    if (!m_stack->canUndo())
        return;
    // Logged before the step, since afterwards undoText() names the step before it.
    qDebug() << "[UndoManager] Undo:" << m_stack->undoText();
    m_stack->undo();
}

void UndoManager::redo()
{
    if (!m_stack->canRedo())
        return;
    qDebug() << "[UndoManager] Redo:" << m_stack->redoText();
    m_stack->redo();
}

// Deletes the commands and leaves the stack in its clean state, so isClean() is true afterwards.
void UndoManager::clear()
{
    qDebug() << "[UndoManager] Clear all history";
    m_stack->clear();
}

// Marks the current index, not a moment in time: marked at index 3, a push to 4 makes the stack
// unclean and one undo makes it clean again.
void UndoManager::setClean()
{
    m_stack->setClean();
    qDebug() << "[UndoManager] Marked as clean at index:" << m_stack->cleanIndex();
}

// Has to be called before the first push or after clear(), because QUndoStack refuses a new limit
// while it holds commands.
void UndoManager::setUndoLimit(int limit)
{
    m_stack->setUndoLimit(limit);
    qDebug() << "[UndoManager] Set undo limit to:" << limit;
}

// Commands pushed until the matching endMacro() become one undo step under this text. Macros may
// be nested, and each begin needs its own end.
void UndoManager::beginMacro(QString text)
{
    m_stack->beginMacro(text);
    qDebug() << "[UndoManager] Begin macro:" << text;
}

void UndoManager::endMacro()
{
    m_stack->endMacro();
    qDebug() << "[UndoManager] End macro";
}

void UndoManager::pushPropertyChange(QObject* target, QString propertyName, QVariant oldValue,
                                     QVariant newValue, QString text)
{
    if (!target) {
        qWarning() << "[UndoManager] pushPropertyChange: target is null";
        return;
    }
    // An empty text is replaced by one made from the name: "speed" gives "changed speed".
    const QString commandText =
        text.isEmpty() ? QStringLiteral("changed %1").arg(propertyName) : text;
    push(new PropertyChangeCommand(target, propertyName, oldValue, newValue, commandText));
}

void UndoManager::pushPropertyChange(QObject* target, QString propertyName, QVariant oldValue,
                                     QVariant newValue)
{
    pushPropertyChange(target, propertyName, oldValue, newValue, QString());
}

void UndoManager::pushTrackElementMove(QString trackId, QString elementId, qlonglong oldPosition,
                                       qlonglong newPosition)
{
    push(new TrackElementMoveCommand(trackId, elementId, oldPosition, newPosition));
}

void UndoManager::pushTrackElementTrim(QString trackId, QString elementId, qlonglong oldStart,
                                       qlonglong oldEnd, qlonglong newStart, qlonglong newEnd)
{
    push(new TrackElementTrimCommand(trackId, elementId, oldStart, oldEnd, newStart, newEnd));
}

void UndoManager::pushAddTrackElement(QString trackId, QVariantMap elementData, int insertIndex)
{
    push(new AddTrackElementCommand(trackId, elementData, insertIndex));
}

// The id says which element to take out; the data and index describe the element and its place,
// which the id alone could not bring back.
void UndoManager::pushRemoveTrackElement(QString trackId, QString elementId,
                                         QVariantMap elementData, int insertIndex)
{
    push(new RemoveTrackElementCommand(trackId, elementId, elementData, insertIndex));
}

// Names the element by track and element id, where pushPropertyChange takes a pointer to its
// target object.
void UndoManager::pushTrackElementProperty(QString trackId, QString elementId,
                                           QString propertyName, QVariant oldValue,
                                           QVariant newValue)
{
    push(new TrackElementPropertyCommand(trackId, elementId, propertyName, oldValue, newValue));
}
