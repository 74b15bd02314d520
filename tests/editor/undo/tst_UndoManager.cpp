/*
 * Checks how UndoManager records steps, merges them and plays them back. A push only records,
 * because the view has already made the change; undo and redo then write a property on a target
 * object or emit a request signal for a track element. Target stands in for the objects that are
 * written to, and RequestLog gathers the signals in order. The manager is one object shared by the
 * whole process, so the fixture empties it around each test.
 */
#include "undo/UndoManager.h"

#include "CapturedMessages.h"

#include <QSignalSpy>
#include <QVariantList>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// An object with one writable property, the way QML items and delegate models are targets.
class Target : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString value READ value WRITE setValue NOTIFY valueChanged)
public:
    // Q_OBJECT in a .cpp file needs the tst_UndoManager.moc include at the end; without it the
    // class has no meta-object code to link.
    QString value() const { return m_value; }
    void setValue(const QString& value)
    {
        // Writing the value already held emits nothing, so valueChanged stands for a real change.
        if (value == m_value)
            return;
        m_value = value;
        emit valueChanged();
    }
signals:
    void valueChanged();

private:
    QString m_value;
};

class UndoManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The same manager serves every test in the process, and steps left from an earlier one
        // would shift count and index.
        manager = UndoManager::instance();
        manager->clear();
    }
    // Also leaves the stack empty for UndoManagerFresh, which does not use this fixture and would
    // fail on leftover steps if it ran later.
    void TearDown() override { manager->clear(); }

    UndoManager* manager = nullptr;
};

// Each undo and redo emits everything; collects the request signals of all five kinds.
struct RequestLog
{
    explicit RequestLog(UndoManager* manager)
    {
        // Builds one slot per signal. The generic lambda takes whatever arguments the signal has
        // and stores them behind the name, so a move of z1 to 100 in the zoom track becomes
        // {"move", "zoom", "z1", 100}. It keeps a pointer to this log, so the log must stay where
        // it was built.
        auto record = [this](const char* name) {
            return [this, name](auto... args) {
                entries.append(QVariantList{QString::fromLatin1(name), QVariant::fromValue(args)...});
            };
        };
        QObject::connect(manager, &UndoManager::requestMoveElement, &context, record("move"));
        QObject::connect(manager, &UndoManager::requestTrimElement, &context, record("trim"));
        QObject::connect(manager, &UndoManager::requestAddElement, &context, record("add"));
        QObject::connect(manager, &UndoManager::requestRemoveElement, &context, record("remove"));
        QObject::connect(manager, &UndoManager::requestSetElementProperty, &context,
                         record("property"));
    }
    // Receiver of the connections. The manager outlives the log, and destroying this object cuts
    // the connections before a later signal could reach a dead log.
    QObject context;
    QList<QVariantList> entries;
};

TEST(UndoManagerFresh, StartsEmptyAndClean)
{
    // The first use creates the manager: nothing to undo or redo, at index 0, clean.
    UndoManager* manager = UndoManager::instance();
    EXPECT_EQ(manager, UndoManager::instance());
    // The factory with the signature QML uses must hand out the same object, or QML and C++ would
    // keep separate histories.
    EXPECT_EQ(manager, UndoManager::create(nullptr, nullptr));
    EXPECT_FALSE(manager->canUndo());
    EXPECT_FALSE(manager->canRedo());
    EXPECT_EQ(manager->count(), 0);
    EXPECT_EQ(manager->index(), 0);
    EXPECT_TRUE(manager->isClean());
}

TEST_F(UndoManagerTest, PropertyChangeTextNamesTheProperty)
{
    Target target;
    manager->pushPropertyChange(&target, QStringLiteral("value"), QStringLiteral("a"),
                                QStringLiteral("b"));
    // Without a text of its own the step is named after the property; the next push passes one,
    // and that is used as it stands.
    EXPECT_EQ(manager->undoText(), QStringLiteral("changed value"));
    manager->pushPropertyChange(&target, QStringLiteral("value"), QStringLiteral("b"),
                                QStringLiteral("c"), QStringLiteral("Rename"));
    EXPECT_EQ(manager->undoText(), QStringLiteral("Rename"));
    manager->undo();
    // The undone step moves to the redo side with its text, and undoText falls back to the step
    // below it.
    EXPECT_EQ(manager->redoText(), QStringLiteral("Rename"));
    EXPECT_EQ(manager->undoText(), QStringLiteral("changed value"));
}

TEST_F(UndoManagerTest, NullTargetRecordsNothing)
{
    CapturedMessages log;
    // Watches that the refused push leaves the index alone as well as the count.
    QSignalSpy indexSpy(manager, &UndoManager::indexChanged);
    manager->pushPropertyChange(nullptr, QStringLiteral("value"), 1, 2);
    EXPECT_EQ(log.count(QtWarningMsg, QStringLiteral("[UndoManager] pushPropertyChange: target is null")), 1);
    EXPECT_EQ(manager->count(), 0);
    EXPECT_EQ(indexSpy.count(), 0);
}

TEST_F(UndoManagerTest, EmptyMacroIsOneStep)
{
    QSignalSpy indexSpy(manager, &UndoManager::indexChanged);
    QSignalSpy countSpy(manager, &UndoManager::countChanged);
    manager->beginMacro(QStringLiteral("nothing"));
    manager->endMacro();
    EXPECT_EQ(manager->count(), 1);
    EXPECT_EQ(manager->index(), 1);
    // Beginning and ending the macro give a single signal between them, carrying the new index 1.
    ASSERT_EQ(indexSpy.count(), 1);
    EXPECT_EQ(indexSpy.at(0).at(0).toInt(), 1);
    ASSERT_EQ(countSpy.count(), 1);
    EXPECT_EQ(countSpy.at(0).at(0).toInt(), 1);
    EXPECT_TRUE(manager->canUndo());
    EXPECT_FALSE(manager->isClean());
}

TEST_F(UndoManagerTest, TrimsOfOneElementMergeAtTopLevel)
{
    RequestLog requests(manager);
    QSignalSpy indexSpy(manager, &UndoManager::indexChanged);
    // The numbers are old start, old end, new start, new end. 100-200 to 150-250 followed by
    // 150-250 to 300-400 becomes one step from 100-200 to 300-400: the first old range and the
    // last new one.
    manager->pushTrackElementTrim(QStringLiteral("zoom"), QStringLiteral("z1"), 100, 200, 150, 250);
    manager->pushTrackElementTrim(QStringLiteral("zoom"), QStringLiteral("z1"), 150, 250, 300, 400);
    EXPECT_EQ(manager->count(), 1);
    EXPECT_EQ(manager->index(), 1);
    // The merged push still reports the index, so the project is saved for it too.
    EXPECT_EQ(indexSpy.count(), 2);
    // Neither push may ask for a change, merged or not; the view would otherwise apply it twice.
    EXPECT_TRUE(requests.entries.isEmpty());

    manager->undo();
    manager->redo();
    // One undo and one redo give one request each, which shows that the range 150-250 in the
    // middle is no longer a stop.
    ASSERT_EQ(requests.entries.size(), 2);
    EXPECT_EQ(requests.entries[0], (QVariantList{"trim", "zoom", "z1", 100LL, 200LL}));
    EXPECT_EQ(requests.entries[1], (QVariantList{"trim", "zoom", "z1", 300LL, 400LL}));
}

TEST_F(UndoManagerTest, MergingFollowsTrackElementAndKind)
{
    // Which successive pushes become one step: same kind, track and element (and property).
    struct Case {
        const char* name;
        std::function<void(UndoManager*)> first;
        std::function<void(UndoManager*)> second;
        // Expected count after both pushes: 1 when the second was merged into the first, 2 when it
        // stayed a step of its own.
        int steps;
    };
    // The lambdas in the table hold these strings by reference, so they must live until the loop
    // is done.
    const QString zoom = QStringLiteral("zoom");
    const QString camera = QStringLiteral("camera");
    const QString e1 = QStringLiteral("e1");
    const QString e2 = QStringLiteral("e2");
    // Each pair that stays apart differs in one respect, such as element, track, kind or property.
    // Adds and removals are the exception: two identical ones still make two steps, since each
    // puts in or takes out an element.
    const QList<Case> cases = {
        {"moves of one element", [&](UndoManager* m) { m->pushTrackElementMove(zoom, e1, 0, 10); },
         [&](UndoManager* m) { m->pushTrackElementMove(zoom, e1, 10, 20); }, 1},
        {"moves of two elements", [&](UndoManager* m) { m->pushTrackElementMove(zoom, e1, 0, 10); },
         [&](UndoManager* m) { m->pushTrackElementMove(zoom, e2, 0, 10); }, 2},
        {"moves in two tracks", [&](UndoManager* m) { m->pushTrackElementMove(zoom, e1, 0, 10); },
         [&](UndoManager* m) { m->pushTrackElementMove(camera, e1, 0, 10); }, 2},
        {"trims of two elements", [&](UndoManager* m) { m->pushTrackElementTrim(zoom, e1, 0, 1, 0, 2); },
         [&](UndoManager* m) { m->pushTrackElementTrim(zoom, e2, 0, 1, 0, 2); }, 2},
        {"a move then a trim", [&](UndoManager* m) { m->pushTrackElementMove(zoom, e1, 0, 10); },
         [&](UndoManager* m) { m->pushTrackElementTrim(zoom, e1, 10, 20, 10, 30); }, 2},
        {"one element property twice",
         [&](UndoManager* m) { m->pushTrackElementProperty(zoom, e1, "scale", 1, 2); },
         [&](UndoManager* m) { m->pushTrackElementProperty(zoom, e1, "scale", 2, 3); }, 1},
        {"two element properties",
         [&](UndoManager* m) { m->pushTrackElementProperty(zoom, e1, "scale", 1, 2); },
         [&](UndoManager* m) { m->pushTrackElementProperty(zoom, e1, "x", 1, 2); }, 2},
        {"two adds", [&](UndoManager* m) { m->pushAddTrackElement(zoom, {{"elementId", e1}}, 0); },
         [&](UndoManager* m) { m->pushAddTrackElement(zoom, {{"elementId", e1}}, 0); }, 2},
        {"two removals", [&](UndoManager* m) { m->pushRemoveTrackElement(zoom, e1, {}, 0); },
         [&](UndoManager* m) { m->pushRemoveTrackElement(zoom, e1, {}, 0); }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the steps of the previous case would be counted too, and its last one could
        // take in the first push of this case.
        manager->clear();
        c.first(manager);
        c.second(manager);
        EXPECT_EQ(manager->count(), c.steps);
    }
}

TEST_F(UndoManagerTest, PropertyChangesNeverMerge)
{
    Target target;
    CapturedMessages log;
    manager->pushPropertyChange(&target, QStringLiteral("value"), "a", "b");
    manager->pushPropertyChange(&target, QStringLiteral("value"), "b", "c");
    // Same target, same property and adjoining values, yet two steps. This differs from track
    // element properties, which merge in the table above.
    EXPECT_EQ(manager->count(), 2);
    EXPECT_EQ(log.count(QtWarningMsg, QStringLiteral("[PropertyChangeCommand] mergeWith")), 0);
}

TEST_F(UndoManagerTest, InsideAMacroTrimsMergePerElement)
{
    RequestLog requests(manager);
    manager->beginMacro(QStringLiteral("ripple"));
    // The two trims of a join into one child from 0-100 to 0-80. The trim of b names another
    // element and becomes the second child.
    manager->pushTrackElementTrim(QStringLiteral("zoom"), QStringLiteral("a"), 0, 100, 0, 90);
    manager->pushTrackElementTrim(QStringLiteral("zoom"), QStringLiteral("a"), 0, 90, 0, 80);
    manager->pushTrackElementTrim(QStringLiteral("zoom"), QStringLiteral("b"), 200, 300, 190, 290);
    manager->endMacro();
    // The whole macro is one step on the stack, however many children it holds.
    EXPECT_EQ(manager->count(), 1);
    EXPECT_TRUE(requests.entries.isEmpty());

    // Children undo in reverse order: b, then a (one merged child with its first range).
    manager->undo();
    ASSERT_EQ(requests.entries.size(), 2);
    EXPECT_EQ(requests.entries[0], (QVariantList{"trim", "zoom", "b", 200LL, 300LL}));
    EXPECT_EQ(requests.entries[1], (QVariantList{"trim", "zoom", "a", 0LL, 100LL}));
    // Emptied so that the redo requests count from 0 again.
    requests.entries.clear();
    manager->redo();
    ASSERT_EQ(requests.entries.size(), 2);
    // Redo runs the children forwards, a before b, and sends a straight to its last range 0-80.
    EXPECT_EQ(requests.entries[0], (QVariantList{"trim", "zoom", "a", 0LL, 80LL}));
    EXPECT_EQ(requests.entries[1], (QVariantList{"trim", "zoom", "b", 190LL, 290LL}));
}

TEST_F(UndoManagerTest, PushDiscardsTheRedoBranch)
{
    Target target;
    manager->pushPropertyChange(&target, QStringLiteral("value"), "a", "b");
    manager->pushPropertyChange(&target, QStringLiteral("value"), "b", "c");
    // Index goes from 2 to 1, which leaves the step from b to c open to redo. The push below
    // replaces it, so the count is 2 again and not 3.
    manager->undo();
    EXPECT_TRUE(manager->canRedo());
    // Created after the undo, so it hears what the push causes and not the change to true.
    QSignalSpy redoSpy(manager, &UndoManager::canRedoChanged);
    manager->pushPropertyChange(&target, QStringLiteral("value"), "b", "d");
    EXPECT_FALSE(manager->canRedo());
    EXPECT_EQ(manager->count(), 2);
    EXPECT_EQ(manager->index(), 2);
    // The last signal is looked at because the number of signals is left open; what counts is that
    // the final report says false.
    ASSERT_FALSE(redoSpy.isEmpty());
    EXPECT_FALSE(redoSpy.last().at(0).toBool());
}

TEST_F(UndoManagerTest, OldestStepDroppedPastTheLimit)
{
    Target target;
    // Pushes do not write to the target, so it is put by hand into the state that the 101 steps
    // claim to have reached.
    target.setValue(QStringLiteral("101"));
    // Step n records the change from n-1 to n. The 101st push goes over the limit of 100 and drops
    // the oldest step.
    for (int step = 1; step <= 101; ++step)
        manager->pushPropertyChange(&target, QStringLiteral("value"), QString::number(step - 1),
                                    QString::number(step));
    EXPECT_EQ(manager->count(), 100);
    EXPECT_EQ(manager->index(), 100);
    // Runs 100 times. The last round takes back the step from 1 to 2 and so writes 1.
    while (manager->canUndo())
        manager->undo();
    // The first step (0 -> 1) is gone, so undo stops at the state after it.
    EXPECT_EQ(target.value(), QStringLiteral("1"));
    EXPECT_EQ(manager->index(), 0);
}

TEST_F(UndoManagerTest, FirstRedoIsSkippedLaterOnesApply)
{
    Target target;
    // A value that neither command holds, so a push that wrote to the target would show at once.
    target.setValue(QStringLiteral("made by the view"));
    RequestLog requests(manager);
    manager->pushPropertyChange(&target, QStringLiteral("value"), "old", "new");
    manager->pushTrackElementMove(QStringLiteral("camera"), QStringLiteral("c1"), 0, 500);
    EXPECT_EQ(target.value(), QStringLiteral("made by the view"));
    EXPECT_TRUE(requests.entries.isEmpty());

    // Takes back the move first, which emits a request for time 0, and then the property, which
    // writes old.
    manager->undo();
    manager->undo();
    EXPECT_EQ(target.value(), QStringLiteral("old"));
    // Steps come back in the order they were pushed: the property here, the move with the next
    // call.
    manager->redo();
    EXPECT_EQ(target.value(), QStringLiteral("new"));
    manager->redo();
    // Entry 0 is the request from the undo of the move, entry 1 the one from its redo with the new
    // time 500.
    ASSERT_EQ(requests.entries.size(), 2);
    EXPECT_EQ(requests.entries[1], (QVariantList{"move", "camera", "c1", 500LL}));
}

TEST_F(UndoManagerTest, DestroyedTargetWarnsAndIndexStillMoves)
{
    auto target = std::make_unique<Target>();
    manager->pushPropertyChange(target.get(), QStringLiteral("value"), "a", "b");
    // The command stays on the stack while its target is gone, as when a delegate is destroyed
    // after an edit.
    target.reset();
    CapturedMessages log;
    manager->undo();
    // The step counts as undone although nothing could be written. If the index stood still, this
    // step would block the ones below it.
    EXPECT_EQ(manager->index(), 0);
    EXPECT_EQ(log.count(QtWarningMsg,
                        QStringLiteral("[PropertyChangeCommand] Undo: target object has been deleted")),
              1);
    manager->redo();
    EXPECT_EQ(manager->index(), 1);
    EXPECT_EQ(log.count(QtWarningMsg,
                        QStringLiteral("[PropertyChangeCommand] Redo: target object has been deleted")),
              1);
}

TEST_F(UndoManagerTest, EachTrackCommandRequestsItsChange)
{
    struct Case {
        const char* name;
        std::function<void(UndoManager*)> push;
        // The single entry RequestLog must hold after undo, and below it the one after redo:
        // signal name first, then the arguments.
        QVariantList undo;
        QVariantList redo;
    };
    // Carries a key beyond id and times, so the comparison shows that the whole map comes back and
    // not just the fields the manager needs.
    const QVariantMap element{{"elementId", "v7"}, {"startTime", 10LL}, {"endTime", 90LL},
                              {"speed", 1.5}};
    // Adding and removing mirror each other: undoing an add requests a removal by the elementId
    // found in the map, and undoing a removal requests an add with the stored map at its old
    // index. A map without elementId gives an empty id.
    const QList<Case> cases = {
        {"move", [](UndoManager* m) { m->pushTrackElementMove("zoom", "z1", 100, 400); },
         {"move", "zoom", "z1", 100LL}, {"move", "zoom", "z1", 400LL}},
        {"trim",
         [](UndoManager* m) { m->pushTrackElementTrim("camera", "c2", 0, 1000, 250, 750); },
         {"trim", "camera", "c2", 0LL, 1000LL}, {"trim", "camera", "c2", 250LL, 750LL}},
        {"add", [&](UndoManager* m) { m->pushAddTrackElement("video", element, 3); },
         {"remove", "video", "v7"}, {"add", "video", element, 3}},
        {"add without an id", [](UndoManager* m) { m->pushAddTrackElement("zoom", {}, 0); },
         {"remove", "zoom", ""}, {"add", "zoom", QVariantMap(), 0}},
        {"remove", [&](UndoManager* m) { m->pushRemoveTrackElement("video", "v7", element, 2); },
         {"add", "video", element, 2}, {"remove", "video", "v7"}},
        {"element property",
         [](UndoManager* m) { m->pushTrackElementProperty("zoom", "z3", "scale", 1.0, 2.5); },
         {"property", "zoom", "z3", "scale", 1.0}, {"property", "zoom", "z3", "scale", 2.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        manager->clear();
        // A new log for each case; the old one ended with its round of the loop, so no request is
        // recorded twice.
        RequestLog requests(manager);
        c.push(manager);
        EXPECT_TRUE(requests.entries.isEmpty());
        manager->undo();
        manager->redo();
        ASSERT_EQ(requests.entries.size(), 2);
        EXPECT_EQ(requests.entries[0], c.undo);
        EXPECT_EQ(requests.entries[1], c.redo);
    }
}

TEST_F(UndoManagerTest, UndoAndRedoWithNothingToDoAreSilent)
{
    CapturedMessages log;
    QSignalSpy indexSpy(manager, &UndoManager::indexChanged);
    manager->undo();
    manager->redo();
    EXPECT_EQ(indexSpy.count(), 0);
    // The log is checked too, because the index signal alone would not show a call that went ahead
    // without moving the index.
    EXPECT_EQ(log.count(QtDebugMsg, QStringLiteral("[UndoManager] Undo")), 0);
    EXPECT_EQ(log.count(QtDebugMsg, QStringLiteral("[UndoManager] Redo")), 0);
}

} // namespace

#include "tst_UndoManager.moc"
