/*
 * Keeps the editor's undo steps in one QUndoStack, shows its state to QML as properties and offers
 * slots that record edits. A QUndoStack calls redo() on a command as it is pushed, and
 * RecordedEditCommand skips that first call, so an edit made before the push is not made twice. On
 * a later undo or redo, the track commands fetch this object with instance() and emit a request
 * signal with the old or the new state, while a PropertyChangeCommand writes to its target
 * directly.
 */
#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>

class QJSEngine;
class QQmlEngine;
class QUndoCommand;
class QUndoStack;

// The editor's one undo history. The QML applies each edit itself and then records it here;
// timeline edits are replayed through the request signals, which the tracks apply.
class UndoManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("QML.Element", "auto")
    Q_CLASSINFO("QML.Singleton", "true")
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY canUndoChanged)
    Q_PROPERTY(bool canRedo READ canRedo NOTIFY canRedoChanged)
    Q_PROPERTY(QString undoText READ undoText NOTIFY undoTextChanged)
    Q_PROPERTY(QString redoText READ redoText NOTIFY redoTextChanged)
    Q_PROPERTY(bool isClean READ isClean NOTIFY cleanChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(int index READ index NOTIFY indexChanged)

public:
    static UndoManager* instance();
    static UndoManager* create(QQmlEngine* qmlEngine, QJSEngine* jsEngine);

    bool canUndo() const;
    bool canRedo() const;
    QString undoText() const;
    QString redoText() const;
    bool isClean() const;
    int count() const;
    int index() const;

    // Takes the command; a merge may delete it before this returns.
    void push(QUndoCommand* command);

signals:
    void canUndoChanged(bool canUndo);
    void canRedoChanged(bool canRedo);
    void undoTextChanged(QString undoText);
    void redoTextChanged(QString redoText);
    void cleanChanged(bool clean);
    void countChanged(int count);
    void indexChanged(int index);

    // The arguments hold the state to set, whichever way the history moves: undoing a move from 0
    // to 100 sends 0, redoing it sends 100. A receiver that recorded the change again would push
    // on the stack in the middle of its own undo or redo.
    void requestMoveElement(QString trackId, QString elementId, qlonglong position);
    void requestTrimElement(QString trackId, QString elementId, qlonglong start, qlonglong end);
    void requestAddElement(QString trackId, QVariantMap elementData, int insertIndex);
    void requestRemoveElement(QString trackId, QString elementId);
    void requestSetElementProperty(QString trackId, QString elementId, QString propertyName,
                                   QVariant value);

public slots:
    void undo();
    void redo();
    void clear();
    void setClean();
    void setUndoLimit(int limit);
    // A QUndoStack cannot undo or redo while a macro is open, so each beginMacro needs its
    // endMacro.
    void beginMacro(QString text);
    void endMacro();
    void pushPropertyChange(QObject* target, QString propertyName, QVariant oldValue,
                            QVariant newValue, QString text);
    void pushPropertyChange(QObject* target, QString propertyName, QVariant oldValue,
                            QVariant newValue);
    void pushTrackElementMove(QString trackId, QString elementId, qlonglong oldPosition,
                              qlonglong newPosition);
    void pushTrackElementTrim(QString trackId, QString elementId, qlonglong oldStart,
                              qlonglong oldEnd, qlonglong newStart, qlonglong newEnd);
    // elementData has to hold "elementId": undoing the add finds the id to remove only there.
    void pushAddTrackElement(QString trackId, QVariantMap elementData, int insertIndex);
    void pushRemoveTrackElement(QString trackId, QString elementId, QVariantMap elementData,
                                int insertIndex);
    void pushTrackElementProperty(QString trackId, QString elementId, QString propertyName,
                                  QVariant oldValue, QVariant newValue);

private:
    UndoManager();

    static UndoManager* s_instance;
    QUndoStack* m_stack = nullptr;
};
