#pragma once

#include <QUndoCommand>

// A command for an edit the editor has already made: the redo that the stack runs while
// pushing it does nothing, every later redo applies the new state again.
class RecordedEditCommand : public QUndoCommand
{
public:
    explicit RecordedEditCommand(QUndoCommand* parent = nullptr) : QUndoCommand(parent) {}

    void redo() final
    {
        if (m_skipRedo) {
            m_skipRedo = false;
            return;
        }
        applyNew();
    }

protected:
    virtual void applyNew() = 0;

private:
    bool m_skipRedo = true;
};
