/*
 * Edits a list of timed elements and works out where each one lies in the edited video. Model
 * times are stored in the rows; preview times are derived from them on demand and cached until the
 * model or a setting they depend on changes. A user edit checks its limits, writes the model and
 * then pushes a record to the shared UndoManager, whose requests come back as signals and are
 * written without a new record. In ripple mode an edit that changes the length also reaches the
 * follower tracks inside the same undo macro. Rows must stay in time order, because neighbours are
 * found by index.
 */
#include "timeline/TimelineTrack.h"

#include "undo/UndoManager.h"

#include <QDateTime>
#include <QDebug>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Keys of the element maps and of setProperty(). Start, end and id are read through the fixed
// roles below, while the role of the speed is looked up by its name.
const QString kStart = QStringLiteral("startTime");
const QString kEnd = QStringLiteral("endTime");
const QString kSpeed = QStringLiteral("speed");
const QString kId = QStringLiteral("elementId");
// The roles every timeline list shares.
constexpr int kIdRole = Qt::UserRole + 1;
constexpr int kStartRole = Qt::UserRole + 2;
constexpr int kEndRole = Qt::UserRole + 3;

// Rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3. The preview layout truncates
// instead, so the two can differ by a millisecond.
qint64 roundMs(double ms)
{
    return qint64(std::llround(ms));
}

} // namespace

TimelineTrack::TimelineTrack(QObject* parent) : QObject(parent)
{
    connectUndoRequests();
}

// There is one UndoManager for all tracks, so each request reaches every track, and the handlers
// drop those that carry another track id. Track ids therefore have to be unique.
void TimelineTrack::connectUndoRequests()
{
    UndoManager* undo = UndoManager::instance();
    connect(undo, &UndoManager::requestMoveElement, this, &TimelineTrack::onMoveRequest);
    connect(undo, &UndoManager::requestTrimElement, this, &TimelineTrack::onTrimRequest);
    connect(undo, &UndoManager::requestAddElement, this, &TimelineTrack::onAddRequest);
    connect(undo, &UndoManager::requestRemoveElement, this, &TimelineTrack::onRemoveRequest);
    connect(undo, &UndoManager::requestSetElementProperty, this, &TimelineTrack::onSetPropertyRequest);
}

void TimelineTrack::setTrackId(const QString& id)
{
    if (m_trackId == id)
        return;
    m_trackId = id;
    emit trackIdChanged();
}

void TimelineTrack::setModel(ClipListModel* model)
{
    if (m_model == model)
        return;
    // The old model's connections go first; otherwise its later changes would still mark this
    // track's layout as stale and raise signals for rows it no longer shows.
    for (const QMetaObject::Connection& connection : std::as_const(m_modelConnections))
        disconnect(connection);
    m_modelConnections.clear();
    m_model = model;
    if (model) {
        const auto touched = [this] { modelTouched(); };
        m_modelConnections << connect(model, &QAbstractItemModel::dataChanged, this, touched)
                           << connect(model, &QAbstractItemModel::rowsInserted, this, touched)
                           << connect(model, &QAbstractItemModel::rowsRemoved, this, touched)
                           << connect(model, &QAbstractItemModel::rowsMoved, this, touched)
                           << connect(model, &QAbstractItemModel::modelReset, this, touched)
                           << connect(model, &QObject::destroyed, this, touched);
    }
    emit modelChanged();
    modelTouched();
}

void TimelineTrack::setRippleMode(bool ripple)
{
    if (m_rippleMode == ripple)
        return;
    m_rippleMode = ripple;
    emit rippleModeChanged();
    // The mode decides whether slices are packed one after another or stay at their own start, so
    // every preview time has to be worked out again.
    modelTouched();
}

void TimelineTrack::setCanMove(bool canMove)
{
    if (m_canMove == canMove)
        return;
    m_canMove = canMove;
    emit canMoveChanged();
}

void TimelineTrack::setTotalDuration(qint64 ms)
{
    if (m_totalDuration == ms)
        return;
    m_totalDuration = ms;
    emit totalDurationChanged();
    // An empty track reports the total duration as its last preview end, so a new duration can
    // change that value even without rows.
    modelTouched();
}

void TimelineTrack::setEditedLength(qint64 ms)
{
    if (m_editedLength == ms)
        return;
    m_editedLength = ms;
    emit editedLengthChanged();
}

void TimelineTrack::setNewElementDefaults(const QVariantMap& values)
{
    if (m_newElementDefaults == values)
        return;
    m_newElementDefaults = values;
    emit newElementDefaultsChanged();
}

QVariantList TimelineTrack::followers() const
{
    QVariantList list;
    for (const QPointer<TimelineTrack>& track : m_followers) {
        if (track)
            list.append(QVariant::fromValue(static_cast<QObject*>(track.data())));
    }
    return list;
}

void TimelineTrack::setFollowers(const QVariantList& followers)
{
    QList<QPointer<TimelineTrack>> tracks;
    for (const QVariant& value : followers) {
        // Null values, objects of another type and the track itself are dropped. A track that
        // followed itself would take its own crop a second time.
        if (auto* track = qobject_cast<TimelineTrack*>(value.value<QObject*>()); track && track != this)
            tracks.append(track);
    }
    if (tracks == m_followers)
        return;
    m_followers = tracks;
    emit followersChanged();
}

void TimelineTrack::setDebug(bool debug)
{
    if (m_debug == debug)
        return;
    m_debug = debug;
    emit debugChanged();
}

int TimelineTrack::count() const
{
    return m_model ? m_model->rowCount() : 0;
}

// The last row stands for the latest end because rows are in time order. With no rows the whole
// recording counts as the end.
qint64 TimelineTrack::lastPreviewEnd() const
{
    const int n = count();
    return n == 0 ? m_totalDuration : previewEnd(n - 1);
}

// Central place for anything that changes the layout. The cache is marked stale even inside a
// batch, so code running in the batch reads fresh preview times; just the revision and the signals
// wait for the end of the batch.
void TimelineTrack::modelTouched()
{
    m_layoutDirty = true;
    if (m_batchDepth > 0) {
        m_batchTouched = true;
        return;
    }
    ++m_revision;
    emit layoutChanged();
    // Reading the end rebuilds the layout at once, and the second signal goes out only when the
    // value differs from the last one reported.
    const qint64 end = lastPreviewEnd();
    if (end != m_lastPreviewEnd) {
        m_lastPreviewEnd = end;
        emit lastPreviewEndChanged();
    }
}

void TimelineTrack::beginBatch()
{
    ++m_batchDepth;
}

// Batches nest, and the outermost end raises the signals once for all the changes made inside.
// Each beginBatch() needs its endBatch(), or the track stays silent from then on.
void TimelineTrack::endBatch()
{
    if (--m_batchDepth == 0 && m_batchTouched) {
        m_batchTouched = false;
        modelTouched();
    }
}

// Rebuilds all preview times in one pass. In ripple mode, slices [1000, 3000] at speed 2 and
// [5000, 6000] at speed 1 become [0, 1000] and [1000, 2000]: the unused recording between them
// disappears. Outside ripple mode each element keeps its model start and only its length is
// divided by the speed.
void TimelineTrack::ensureLayout() const
{
    // A view sharing the model may hear of new or removed rows before this track does, and ask
    // for the new rows at once: a layout of another length is stale too.
    const int n = count();
    if (!m_layoutDirty && m_preview.size() == n)
        return;
    m_layoutDirty = false;
    m_preview.resize(n);
    qint64 previous = 0;
    for (int i = 0; i < n; ++i) {
        const qint64 start = startTime(i);
        const qint64 length = endTime(i) - start;
        // A speed of zero, a negative one or NaN counts as 1, which also keeps the division below
        // from failing.
        double s = speed(i);
        if (!(s > 0))
            s = 1.0;
        // Preview times are whole milliseconds, truncated, and every slice starts where the
        // one before it ends on the timeline.
        const qint64 previewStart = m_rippleMode ? previous : start;
        const qint64 previewEnd = previewStart + qint64(double(length) / s);
        m_preview[i] = {previewStart, previewEnd};
        previous = previewEnd;
    }
}

QVariantMap TimelineTrack::element(int index) const
{
    return m_model ? m_model->get(index) : QVariantMap();
}

QString TimelineTrack::elementId(int index) const
{
    if (!validIndex(index))
        return QString();
    return m_model->data(m_model->index(index, 0), kIdRole).toString();
}

// Linear search by id. Undo records name elements by id because an index shifts with every
// insertion or removal before it.
int TimelineTrack::indexOf(const QString& id) const
{
    for (int i = 0, n = count(); i < n; ++i) {
        if (elementId(i) == id)
            return i;
    }
    return -1;
}

qint64 TimelineTrack::startTime(int index) const
{
    if (!validIndex(index))
        return 0;
    return m_model->data(m_model->index(index, 0), kStartRole).toLongLong();
}

qint64 TimelineTrack::endTime(int index) const
{
    if (!validIndex(index))
        return 0;
    return m_model->data(m_model->index(index, 0), kEndRole).toLongLong();
}

// A model without a speed role plays at 1. A role without a number yields 0, which is why callers
// that divide by the speed test it first.
double TimelineTrack::speed(int index) const
{
    if (!validIndex(index))
        return 1.0;
    const int role = m_model->roleNames().key(kSpeed.toUtf8(), -1);
    if (role < 0)
        return 1.0;
    return m_model->data(m_model->index(index, 0), role).toDouble();
}

qint64 TimelineTrack::previewStart(int index) const
{
    if (!validIndex(index))
        return 0;
    ensureLayout();
    return m_preview.at(index).start;
}

qint64 TimelineTrack::previewEnd(int index) const
{
    if (!validIndex(index))
        return 0;
    ensureLayout();
    return m_preview.at(index).end;
}

// The distance from preview time to model time at the start of a slice. For a slice [5000, 6000]
// previewed from 1000 it is 4000, and adding it to the preview start gives the model start again.
// Outside ripple mode both starts are equal, so it is 0.
qint64 TimelineTrack::cropLeftAllTime(int index) const
{
    if (!validIndex(index) || !m_rippleMode)
        return 0;
    return startTime(index) - previewStart(index);
}

// Tells whether the range, in model time, is not allowed for the row: below zero, past the limit
// or into a neighbour. Only the rows directly before and after are compared, which relies on time
// order. Touching is allowed: after a neighbour that ends at 2000, a start of 2000 passes and 1999
// does not. A negative index returns false without any check.
bool TimelineTrack::checkOverlap(int excludeIndex, qint64 start, qint64 end) const
{
    if (excludeIndex < 0) {
        qDebug() << "checkOverlap: excludeIndex less than 0:" << excludeIndex;
        return false;
    }
    if (start < 0) {
        qDebug() << "checkOverlap: startTime less than 0:" << start;
        return true;
    }
    // Movable elements are limited by the edited length, the others by the length of the
    // recording.
    const qint64 limit = m_canMove ? m_editedLength : m_totalDuration;
    if (end > limit) {
        qDebug() << "checkOverlap: endTime greater than totalDuration:" << end << limit;
        return true;
    }
    if (excludeIndex > 0 && excludeIndex - 1 < count() && start < endTime(excludeIndex - 1)) {
        qDebug() << "checkOverlap: overlap with prev item at index:" << excludeIndex - 1 << "[" << start << ","
                 << end << "] vs [" << startTime(excludeIndex - 1) << "," << endTime(excludeIndex - 1) << "]";
        return true;
    }
    if (excludeIndex < count() - 1 && end > startTime(excludeIndex + 1)) {
        qDebug() << "checkOverlap: overlap with next item at index:" << excludeIndex + 1 << "[" << start << ","
                 << end << "] vs [" << startTime(excludeIndex + 1) << "," << endTime(excludeIndex + 1) << "]";
        return true;
    }
    return false;
}

// Finds the free stretch around a preview time. With elements at [1000, 2000] and [5000, 6000], t
// = 3000 gives 2000 to 5000. On an element, its edges included, or past the limit, the gap is
// empty and lies at t; a negative t or a missing model gives an empty gap at 0.
QVariantMap TimelineTrack::gapAt(double t) const
{
    const auto gap = [](double start, double end) {
        return QVariantMap{{QStringLiteral("start"), start}, {QStringLiteral("end"), end},
                           {QStringLiteral("duration"), end - start}};
    };
    if (!m_model || t < 0)
        return gap(0, 0);
    // Free tracks are measured against the edited length, the slices against the recording.
    double gapStart = 0;
    double gapEnd = double(m_rippleMode ? m_totalDuration : m_editedLength);
    if (t > gapEnd)
        return gap(t, t);
    for (int i = 0, n = count(); i < n; ++i) {
        const double start = double(previewStart(i));
        const double end = double(previewEnd(i));
        if (start <= t && t <= end)
            return gap(t, t);
        // Each element narrows the gap from one side: the latest end at or before t and the
        // earliest start after it remain.
        if (end <= t && end > gapStart)
            gapStart = end;
        if (start > t && start < gapEnd)
            gapEnd = start;
    }
    return gap(gapStart, gapEnd);
}

bool TimelineTrack::isOverItem(double t) const
{
    for (int i = 0, n = count(); i < n; ++i) {
        if (double(previewStart(i)) <= t && t <= double(previewEnd(i)))
            return true;
    }
    return false;
}

// The whole gap is measured, not just the part after t: between 2000 and 5000 a duration of 3000
// passes for any t strictly inside.
bool TimelineTrack::canAddAt(double t, qint64 duration) const
{
    if (isOverItem(t))
        return false;
    return gapAt(t).value(QStringLiteral("duration")).toDouble() >= double(duration);
}

bool TimelineTrack::canCutAt(int index, double previewTime) const
{
    if (!validIndex(index))
        return false;
    const qint64 start = startTime(index);
    // Turns the preview position into model time: in a slice [4000, 8000] at speed 2 previewed
    // from 0, a cut at 500 falls at 4000 + 500 * 2 = 5000. Both parts must then be longer than
    // kMinDuration, measured in model time.
    const double modelCut = double(start) + (previewTime - double(previewStart(index))) * speed(index);
    return double(start + kMinDuration) < modelCut && modelCut < double(endTime(index) - kMinDuration);
}

// A ripple track must keep at least one slice; other tracks may become empty.
bool TimelineTrack::canDelete(int index) const
{
    return validIndex(index) && !(m_rippleMode && count() <= 1);
}

// The earliest preview start the row can take. A move stops at the previous element's preview end.
// A resize may go on until the model start meets the previous model end, so in ripple mode the
// result can lie before the previous slice's preview end or below zero.
qint64 TimelineTrack::lowestStart(int index, bool forMove) const
{
    const double s = speed(index) > 0 ? speed(index) : 1.0;
    if (index > 0) {
        if (forMove)
            return previewEnd(index - 1);
        return previewEnd(index) - qint64(double(endTime(index) - endTime(index - 1)) / s);
    }
    // The first row can grow back to model time 0. A ripple slice starting at 4000 with speed 2
    // has 4000 ms of recording before it, which is 2000 ms of preview, so the result is -2000.
    return -qint64(double(cropLeftAllTime(index)) / s);
}

// Counterpart of lowestStart() for the preview end. The last row of a movable track stops at the
// edited length. Otherwise the rest of the recording is the limit: a slice from 4000 at speed 2,
// previewed from 0 with a total of 10000, can reach 6000 / 2 = 3000.
qint64 TimelineTrack::highestEnd(int index, bool forMove) const
{
    const double s = speed(index) > 0 ? speed(index) : 1.0;
    if (index < count() - 1) {
        if (forMove)
            return previewStart(index + 1);
        return previewStart(index) + qint64(double(startTime(index + 1) - startTime(index)) / s);
    }
    if (forMove || m_canMove)
        return m_editedLength;
    return previewStart(index) + qint64(double(m_totalDuration - startTime(index)) / s);
}

// Computes where a dragged element would land, in preview time, without writing the model. On a
// collision it rests against the neighbour in the direction of the drag with its length unchanged:
// [1000, 2000] dragged by 3500 towards a neighbour at 5000 gives [4000, 5000]. The result is empty
// for an invalid row or a track that can't move.
QVariantMap TimelineTrack::proposeMove(int index, double offset) const
{
    if (!validIndex(index) || !m_canMove)
        return {};
    const qint64 initialStart = previewStart(index);
    const qint64 length = previewEnd(index) - initialStart;
    qint64 start = std::max<qint64>(0, initialStart + roundMs(offset));
    qint64 end = start + length;
    // checkOverlap() works in model time, so the start is shifted by the crop and the length
    // multiplied by the speed.
    const qint64 modelStart = start + cropLeftAllTime(index);
    if (checkOverlap(index, modelStart, modelStart + roundMs(double(length) * speed(index)))) {
        if (offset > 0) {
            end = highestEnd(index, true);
            start = end - length;
        } else {
            start = lowestStart(index, true);
            end = start + length;
        }
    }
    return {{QStringLiteral("start"), start}, {QStringLiteral("end"), end}};
}

// Proposes a new left edge in preview time and keeps the right one, without writing the model.
// Below kMinDuration it returns an empty map; where there is no more room the edge stops at
// lowestStart().
QVariantMap TimelineTrack::proposeResizeLeft(int index, double offset) const
{
    if (!validIndex(index))
        return {};
    const qint64 end = previewEnd(index);
    qint64 start = previewStart(index) + roundMs(offset);
    if (end - start < kMinDuration)
        return {};
    const qint64 modelEnd = endTime(index);
    // The model start is counted back from the fixed model end. A slice [4000, 8000] at speed 2
    // previewed at [0, 2000] and pulled by -500 has 2500 ms of preview, which needs 5000 ms of
    // recording and starts at 3000.
    if (checkOverlap(index, modelEnd - roundMs(double(end - start) * speed(index)), modelEnd))
        start = lowestStart(index, false);
    return {{QStringLiteral("start"), start}, {QStringLiteral("end"), end}};
}

QVariantMap TimelineTrack::proposeResizeRight(int index, double offset) const
{
    if (!validIndex(index))
        return {};
    const qint64 start = previewStart(index);
    qint64 end = previewEnd(index) + roundMs(offset);
    if (end - start < kMinDuration)
        return {};
    const qint64 modelStart = startTime(index);
    // Here the model start is fixed and the stretched length is counted forward from it; past the
    // limit or the next element, the edge falls back to highestEnd().
    if (checkOverlap(index, modelStart, modelStart + roundMs(double(end - start) * speed(index))))
        end = highestEnd(index, false);
    return {{QStringLiteral("start"), start}, {QStringLiteral("end"), end}};
}

// Writes model times without checking them; callers validate the range and record the change. The
// two writes are separate, so between them the row holds the new start with the old end.
void TimelineTrack::setTimes(int index, qint64 start, qint64 end)
{
    m_model->setProperty(index, kStart, start);
    m_model->setProperty(index, kEnd, end);
}

// Looks up the id through the index, so it has to run while the index still points at the changed
// element. It records the trim and leaves the model alone.
void TimelineTrack::recordTrim(int index, qint64 oldStart, qint64 oldEnd, qint64 newStart, qint64 newEnd)
{
    UndoManager::instance()->pushTrackElementTrim(m_trackId, elementId(index), oldStart, oldEnd, newStart, newEnd);
}

// Moves an element to a start given in model time and keeps its length. Only the starts are
// recorded, since onMoveRequest() derives the end from the current length. Staying in place or
// colliding returns false and leaves no undo step.
bool TimelineTrack::moveItem(int index, qint64 newStart)
{
    if (!validIndex(index) || !m_canMove)
        return false;
    const qint64 oldStart = startTime(index);
    const qint64 length = endTime(index) - oldStart;
    if (newStart == oldStart || checkOverlap(index, newStart, newStart + length))
        return false;
    setTimes(index, newStart, newStart + length);
    UndoManager::instance()->pushTrackElementMove(m_trackId, elementId(index), oldStart, newStart);
    logSnapshot(QStringLiteral("After Move"));
    return true;
}

// Moves the left edge by delta preview milliseconds; a positive delta shortens the element. At
// speed 2 a delta of 500 takes a start of 4000 to 5000. Nothing changes if the start stays the
// same, the rest is too short or the range is not free.
bool TimelineTrack::resizeLeft(int index, qint64 delta)
{
    if (!validIndex(index) || delta == 0)
        return false;
    const qint64 oldStart = startTime(index);
    const qint64 oldEnd = endTime(index);
    const double s = speed(index) > 0 ? speed(index) : 1.0;
    const qint64 newStart = std::max<qint64>(0, oldStart + roundMs(double(delta) * s));
    // The minimum is tested in preview time with 1 ms to spare, which absorbs the rounding between
    // preview and model time.
    if (newStart == oldStart || double(oldEnd - newStart) / s < kMinDuration - 1
        || checkOverlap(index, newStart, oldEnd))
        return false;
    const qint64 previewStartBefore = previewStart(index);
    UndoManager* undo = UndoManager::instance();
    if (m_rippleMode) {
        // The macro joins this trim with the changes the followers record, so a single undo
        // restores all the tracks.
        undo->beginMacro(QStringLiteral("cropLeftMacro"));
        m_model->setProperty(index, kStart, newStart);
        recordTrim(index, oldStart, oldEnd, newStart, oldEnd);
        // The range begins at the earlier of the old and new edge. With the slice previewed from
        // 1000, a delta of 500 removes 1000 to 1500 from the followers; a delta of -500 passes 500
        // and +500, so that time is inserted at the old edge, 1000.
        forwardRippleCrop(std::min(previewStartBefore, previewStartBefore + delta), -delta, true);
        undo->endMacro();
    } else {
        m_model->setProperty(index, kStart, newStart);
        recordTrim(index, oldStart, oldEnd, newStart, oldEnd);
    }
    logSnapshot(QStringLiteral("After ResizeLeft"));
    return true;
}

// Mirror of resizeLeft(): a positive delta again shortens the element, now by lowering its end,
// and the model start stays.
bool TimelineTrack::resizeRight(int index, qint64 delta)
{
    if (!validIndex(index) || delta == 0)
        return false;
    const qint64 oldStart = startTime(index);
    const qint64 oldEnd = endTime(index);
    const double s = speed(index) > 0 ? speed(index) : 1.0;
    const qint64 newEnd = std::max<qint64>(0, oldEnd - roundMs(double(delta) * s));
    if (newEnd == oldEnd || double(newEnd - oldStart) / s < kMinDuration - 1
        || checkOverlap(index, oldStart, newEnd))
        return false;
    UndoManager* undo = UndoManager::instance();
    if (m_rippleMode) {
        undo->beginMacro(QStringLiteral("cropRightMacro"));
        m_model->setProperty(index, kEnd, newEnd);
        recordTrim(index, oldStart, oldEnd, oldStart, newEnd);
        // Read after the write, so this is the new preview end and end + delta is the old one.
        // Shortening [0, 2000] by 500 gives 1500, and followers lose 1500 to 2000. Lengthening it
        // by 500 gives 2500, the smaller value is 2000, and 500 ms are inserted there.
        const qint64 end = previewEnd(index);
        forwardRippleCrop(std::min(end, end + delta), -delta, false);
        undo->endMacro();
    } else {
        m_model->setProperty(index, kEnd, newEnd);
        recordTrim(index, oldStart, oldEnd, oldStart, newEnd);
    }
    logSnapshot(QStringLiteral("After ResizeRight"));
    return true;
}

bool TimelineTrack::cutAtPreview(int index, double previewTime)
{
    if (!canCutAt(index, previewTime))
        return false;
    qDebug() << "[BaseTrack] Cut requested at preview time:" << previewTime << index;
    return cutItemAt(index, roundMs(double(startTime(index)) + (previewTime - double(previewStart(index))) * speed(index)));
}

// Splits an element at a model time strictly inside it: [4000, 8000] cut at 5000 becomes [4000,
// 5000] and [5000, 8000]. The left part keeps the id. Followers are not told, since both parts
// together still cover the same recording. The minimum length is tested in canCutAt(), not here.
bool TimelineTrack::cutItemAt(int index, qint64 cut)
{
    if (!validIndex(index))
        return false;
    const qint64 start = startTime(index);
    const qint64 end = endTime(index);
    const QString id = elementId(index);
    if (cut <= start || cut >= end)
        return false;
    UndoManager* undo = UndoManager::instance();
    undo->beginMacro(QStringLiteral("cutItemMacro"));
    m_model->setProperty(index, kEnd, cut);
    UndoManager::instance()->pushTrackElementTrim(m_trackId, id, start, end, start, cut);
    // The right part starts as a copy, so it inherits speed and all other properties. It needs an
    // id of its own, because undo requests find elements by id.
    QVariantMap right = m_model->get(index);
    right.insert(kId, generateElementId());
    right.insert(kStart, cut);
    right.insert(kEnd, end);
    m_model->insert(index + 1, right);
    undo->pushAddTrackElement(m_trackId, right, index + 1);
    undo->endMacro();
    logSnapshot(QStringLiteral("After Cut"));
    return true;
}

// Adds an element at a model time. A negative start becomes 0 and an end past the limit is cut off
// there; if nothing remains, the call returns false.
bool TimelineTrack::addItem(qint64 start, qint64 duration)
{
    if (!m_model)
        return false;
    start = std::max<qint64>(0, start);
    const qint64 limit = m_rippleMode ? m_totalDuration : m_editedLength;
    const qint64 end = std::min(start + duration, limit);
    if (end <= start)
        return false;
    // The position after all rows that start at or before the new one keeps the time order: with
    // starts at 1000 and 5000, a start of 3000 goes to index 1.
    int insertIndex = 0;
    while (insertIndex < count() && startTime(insertIndex) <= start)
        ++insertIndex;
    // The new element has to fit the gap between its neighbours.
    if ((insertIndex > 0 && endTime(insertIndex - 1) > start)
        || (insertIndex < count() && startTime(insertIndex) < end)) {
        qDebug() << "[BaseTrack] addItem: no room at" << start << end;
        return false;
    }
    // Id and times are inserted after the defaults, so they replace any values the defaults hold
    // under the same keys.
    QVariantMap element = m_newElementDefaults;
    element.insert(kId, generateElementId());
    element.insert(kStart, start);
    element.insert(kEnd, end);
    m_model->insert(insertIndex, element);
    UndoManager::instance()->pushAddTrackElement(m_trackId, element, insertIndex);
    emit itemAdded(start, duration, insertIndex);
    logSnapshot(QStringLiteral("After AddItem"));
    return true;
}

bool TimelineTrack::removeItem(int index)
{
    if (m_rippleMode && count() <= 1) {
        qWarning() << "[BaseTrack] Cannot delete the last video track item";
        return false;
    }
    if (!validIndex(index))
        return false;
    // The whole row is copied before it goes, because the undo record needs its data and index to
    // bring it back.
    const QVariantMap data = m_model->get(index);
    const QString id = elementId(index);
    UndoManager* undo = UndoManager::instance();
    if (m_rippleMode) {
        undo->beginMacro(QStringLiteral("rippleRemoveItem"));
        // The preview range has to be read while the slice still exists. A slice previewed at
        // [1000, 2000] is passed on as time 1000 and crop -1000, so followers lose exactly that
        // stretch.
        const qint64 start = previewStart(index);
        const qint64 end = previewEnd(index);
        undo->pushRemoveTrackElement(m_trackId, id, data, index);
        forwardRippleCrop(start, -(end - start), true);
        m_model->remove(index);
        undo->endMacro();
    } else {
        m_model->remove(index);
        undo->pushRemoveTrackElement(m_trackId, id, data, index);
    }
    emit itemRemoved(index);
    logSnapshot(QStringLiteral("After RemoveItem"));
    return true;
}

// Callers must have checked the index and the new speed. The preview range is taken before the
// write, since followers need the old extent to rescale what lies in it. Their changes join the
// same macro.
void TimelineTrack::changeSpeed(int index, double newSpeed)
{
    const double oldSpeed = speed(index);
    const qint64 start = previewStart(index);
    const qint64 end = previewEnd(index);
    UndoManager* undo = UndoManager::instance();
    undo->beginMacro(QStringLiteral("Set Track Item Speed"));
    m_model->setProperty(index, kSpeed, newSpeed);
    undo->pushTrackElementProperty(m_trackId, elementId(index), kSpeed, oldSpeed, newSpeed);
    for (const QPointer<TimelineTrack>& follower : std::as_const(m_followers)) {
        if (follower)
            follower->applyExternalSpeed(start, end, oldSpeed, newSpeed);
    }
    undo->endMacro();
}

bool TimelineTrack::setSpeed(int index, double newSpeed)
{
    if (!validIndex(index)) {
        qWarning() << "[TimelinePanel] setVideoTrackItemSpeed: itemView not found for index" << index;
        return false;
    }
    // The negated test refuses NaN as well as zero and negative speeds. An unchanged speed leaves
    // no undo step.
    if (!(newSpeed > 0) || speed(index) == newSpeed)
        return false;
    changeSpeed(index, newSpeed);
    return true;
}

// Sets one property on all rows as a single undo step and, through the batch, a single layout
// signal. Rows that already hold the value are skipped.
void TimelineTrack::setAllItemProperty(const QString& propertyName, const QVariant& value)
{
    if (!m_model)
        return;
    UndoManager* undo = UndoManager::instance();
    undo->beginMacro(QStringLiteral("setAllItemPropertyMacro"));
    beginBatch();
    const bool retime = m_rippleMode && propertyName == kSpeed;
    for (int i = 0; i < count(); ++i) {
        const QVariant old = m_model->get(i).value(propertyName);
        if (old == value)
            continue;
        if (retime) {
            // Each slice goes through its own speed change, so the other tracks follow it.
            if (value.toDouble() > 0)
                changeSpeed(i, value.toDouble());
            continue;
        }
        m_model->setProperty(i, propertyName, value);
        undo->pushTrackElementProperty(m_trackId, elementId(i), propertyName, old, value);
    }
    endBatch();
    undo->endMacro();
}

// A negative crop removes time and a positive one inserts it. The signal goes out before the
// followers change their rows. Followers don't pass the crop on, so it travels one level.
void TimelineTrack::forwardRippleCrop(qint64 previewTime, qint64 cropTime, bool isCropLeft)
{
    emit rippleCropChanged(previewTime, cropTime, isCropLeft);
    for (const QPointer<TimelineTrack>& follower : std::as_const(m_followers)) {
        if (follower)
            follower->applyExternalRippleCrop(previewTime, cropTime, isCropLeft);
    }
}

// Repeats on this track a crop made on the track it follows. Removing 1000 to 2000 turns [500,
// 1500] into [500, 1000], drops [1200, 1800], turns [1900, 2600] into [1000, 1600] and moves later
// elements 1000 earlier. Preview times are written back as model times here, which requires a
// track outside ripple mode with elements at speed 1.
void TimelineTrack::applyExternalRippleCrop(qint64 previewTime, qint64 cropTime, bool isCropLeft)
{
    if (count() == 0 || cropTime == 0)
        return;
    if (m_debug) {
        qWarning().noquote() << "[" + m_trackId + "] >>>>>> applyExternalRippleCrop START: previewTime=" << previewTime
                             << cropTime << isCropLeft;
        logSnapshot(QStringLiteral("Before RippleCrop"));
    }
    qDebug() << "[BaseTrack] applyExternalRippleCrop" << m_trackId << previewTime << cropTime << isCropLeft;
    beginBatch();
    const qint64 rangeStart = previewTime;
    const qint64 rangeEnd = previewTime + std::abs(cropTime);
    // Inserted time belongs at the old edge of the slice. For a left edge the range begins at the
    // new edge, so the old one is its end; for a right edge it is its start.
    const qint64 insertion = isCropLeft ? rangeEnd : rangeStart;
    QList<QPair<int, QString>> removals;
    qint64 cut = 0;
    const int n = count();
    int stop = n;
    for (int i = 0; i < n; ++i) {
        const qint64 ps = previewStart(i);
        const qint64 pe = previewEnd(i);
        if (cropTime > 0) {
            // With 500 ms inserted at 2000, an element ending earlier stays, [1000, 3000] grows to
            // [1000, 3500], and one starting at 2000 or later is left for the shift below. An
            // element that ends exactly at 2000 grows too.
            if (pe < insertion)
                continue;
            if (ps >= insertion) {
                stop = i;
                break;
            }
            const qint64 oldEnd = endTime(i);
            m_model->setProperty(i, kEnd, oldEnd + cropTime);
            recordTrim(i, startTime(i), oldEnd, startTime(i), oldEnd + cropTime);
            continue;
        }
        if (ps > rangeEnd) {
            stop = i;
            break;
        }
        if (pe < rangeStart)
            continue;
        qint64 newStart = ps;
        qint64 newEnd = pe;
        // The tail reaches into the removed range, so the element now ends where the range starts.
        if (ps < rangeStart && pe <= rangeEnd) {
            newStart = ps - cut;
            newEnd = rangeStart - cut;
            cut += pe - rangeStart;
        } else if (rangeStart <= ps && pe <= rangeEnd) {
            cut += pe - ps;
            // The removal waits until the loops are done, since taking rows out here would shift
            // the indexes still to be visited.
            removals.append({i, elementId(i)});
            continue;
        } else if (ps < rangeStart && pe > rangeEnd) {
            // The element spans the whole range and loses its length from the middle: [500, 3000]
            // without 1000 to 2000 becomes [500, 2000].
            newStart = ps - cut;
            newEnd = pe + cropTime - cut;
            cut += cropTime;
        } else {
            // The head lies in the range. What remains starts at the point where the range closes,
            // and its end moves left by the removed time.
            newStart = rangeEnd + cropTime;
            newEnd = pe + cropTime;
        }
        if (newStart != ps || newEnd != pe) {
            setTimes(i, newStart, newEnd);
            recordTrim(i, ps, pe, newStart, newEnd);
        }
    }
    // Rows from here on lie past the edit and move as a whole, with their lengths unchanged.
    for (int i = stop; i < n; ++i) {
        const qint64 start = startTime(i);
        const qint64 end = endTime(i);
        setTimes(i, start + cropTime, end + cropTime);
        recordTrim(i, start, end, start + cropTime, end + cropTime);
    }
    UndoManager* undo = UndoManager::instance();
    // Going from the last row to the first keeps the remaining collected indexes valid. Each row
    // is copied and recorded before it is removed.
    for (auto it = removals.crbegin(); it != removals.crend(); ++it) {
        const int index = it->first;
        const QVariantMap data = m_model->get(index);
        qDebug().noquote() << "[" + m_trackId + "] Removing item[" + QString::number(index) + "] elementId=" + it->second
                                  + " model=[" + QString::number(startTime(index)) + ","
                                  + QString::number(endTime(index)) + "]";
        undo->pushRemoveTrackElement(m_trackId, it->second, data, index);
        m_model->remove(index);
        emit itemRemoved(index);
    }
    endBatch();
    qDebug().noquote() << "[" + m_trackId + "] Completed external ripple crop";
    if (m_debug)
        qWarning().noquote() << "[" + m_trackId + "] <<<<<< applyExternalRippleCrop END: previewTime=" << previewTime
                             << cropTime << isCropLeft;
    scheduleOverlapCheck();
}

// Rescales this track after a speed change on the track it follows. The range is stretched from
// its start by f, and later elements move by delta. For 1000 to 3000 going from speed 1 to 2, f is
// 0.5 and delta is -1000: [1500, 2500] becomes [1250, 1750] and [3500, 4500] becomes [2500, 3500].
// Elements keep their own speed; only their times change.
void TimelineTrack::applyExternalSpeed(qint64 rangeStart, qint64 rangeEnd, double oldSpeed, double newSpeed)
{
    if (count() == 0 || oldSpeed == newSpeed || !(oldSpeed > 0) || !(newSpeed > 0))
        return;
    const double range = double(rangeEnd - rangeStart);
    const double f = oldSpeed / newSpeed;
    const double delta = range * f - range;
    qDebug() << "[BaseTrack] applyExternalSpeed" << m_trackId << rangeStart << rangeEnd << oldSpeed << newSpeed;
    beginBatch();
    const int n = count();
    int stop = n;
    for (int i = 0; i < n; ++i) {
        const qint64 ps = previewStart(i);
        const qint64 pe = previewEnd(i);
        if (pe <= rangeStart)
            continue;
        if (ps >= rangeEnd) {
            stop = i;
            break;
        }
        double newStart = double(ps);
        double newEnd = double(pe);
        // Each edge is mapped by where it lies: before the range it stays, inside it is scaled,
        // and after it keeps its distance to the range's new end. With the numbers above, [500,
        // 2000] becomes [500, 1500] and [2500, 4000] becomes [1750, 3000].
        if (ps < rangeStart && pe <= rangeEnd) {
            newEnd = double(rangeStart) + double(pe - rangeStart) * f;
        } else if (ps >= rangeStart && pe <= rangeEnd) {
            newStart = double(rangeStart) + double(ps - rangeStart) * f;
            newEnd = newStart + double(pe - ps) * f;
        } else if (ps < rangeStart) {
            newEnd = double(rangeStart) + range * f + double(pe - rangeEnd);
        } else {
            newStart = double(rangeStart) + double(ps - rangeStart) * f;
            newEnd = double(rangeStart) + range * f + double(pe - rangeEnd);
        }
        const qint64 s = roundMs(newStart);
        const qint64 e = roundMs(newEnd);
        if (s != ps || e != pe) {
            setTimes(i, s, e);
            recordTrim(i, ps, pe, s, e);
        }
    }
    // Each time is rounded from its own old value, so rounding errors don't add up along the row.
    for (int i = stop; i < n; ++i) {
        const qint64 ps = previewStart(i);
        const qint64 pe = previewEnd(i);
        const qint64 s = roundMs(double(ps) + delta);
        const qint64 e = roundMs(double(pe) + delta);
        if (s != ps || e != pe) {
            setTimes(i, s, e);
            recordTrim(i, ps, pe, s, e);
        }
    }
    endBatch();
    qDebug() << "[BaseTrack] Completed external speed application";
    scheduleOverlapCheck();
}

// The check waits for the next turn of the event loop, when the edit that caused it is complete:
// removeItem(), for one, takes its slice out after the followers have run. The timer is tied to
// this track and lapses if the track is destroyed first.
void TimelineTrack::scheduleOverlapCheck()
{
    if (m_debug)
        QTimer::singleShot(0, this, [this] { checkAllOverlaps(); });
}

QString TimelineTrack::checkAllOverlaps()
{
    if (!m_debug || count() < 2)
        return QString();
    QStringList messages;
    for (int i = 0; i + 1 < count(); ++i) {
        if (endTime(i) > startTime(i + 1)) {
            const QString message = QStringLiteral("[%1] Model overlap: item[%2] endTime=%3 > item[%4] startTime=%5")
                                        .arg(m_trackId).arg(i).arg(endTime(i)).arg(i + 1).arg(startTime(i + 1));
            qWarning().noquote() << message;
            messages << message;
        }
        if (previewEnd(i) > previewStart(i + 1)) {
            const QString message =
                QStringLiteral("[%1] Preview overlap: item[%2] previewEnd=%3 > item[%4] previewStart=%5  (model: [%6,%7] vs [%8,%9])")
                    .arg(m_trackId).arg(i).arg(previewEnd(i)).arg(i + 1).arg(previewStart(i + 1))
                    .arg(startTime(i)).arg(endTime(i)).arg(startTime(i + 1)).arg(endTime(i + 1));
            qWarning().noquote() << message;
            messages << message;
        }
    }
    if (messages.isEmpty())
        return QString();
    logSnapshot(QStringLiteral("Overlap"));
    const QString details = QStringLiteral("Track: ") + m_trackId + QLatin1Char('\n') + messages.join(QLatin1Char('\n'));
    emit overlapDetected(details);
    return details;
}

// The random part, 0 to 9999, tells apart ids made by the same track within one millisecond.
QString TimelineTrack::generateElementId() const
{
    return QStringLiteral("%1_%2_%3")
        .arg(m_trackId)
        .arg(QDateTime::currentMSecsSinceEpoch())
        .arg(QRandomGenerator::global()->bounded(10000));
}

void TimelineTrack::logSnapshot(const QString& action) const
{
    if (!m_debug)
        return;
    const QString tag = QStringLiteral("[") + m_trackId + QStringLiteral("] ");
    qWarning().noquote() << tag + QStringLiteral("====== ") + action + QStringLiteral(" snapshot: ")
                                + QString::number(count()) + QStringLiteral(" items ======");
    for (int j = 0; j < count(); ++j) {
        qWarning().noquote() << QStringLiteral("  item[%1] eid=%2 model=[%3,%4] preview=[%5,%6] cropLeftAllTime=%7 speed=%8")
                                    .arg(j).arg(elementId(j)).arg(startTime(j)).arg(endTime(j)).arg(previewStart(j))
                                    .arg(previewEnd(j)).arg(cropLeftAllTime(j)).arg(speed(j));
    }
    qWarning().noquote() << tag + QStringLiteral("====== End ") + action + QStringLiteral(" snapshot ======");
}

// Applies an undo or redo by writing the model directly. Nothing is pushed, since that would
// record the undo itself as a new edit. Overlap is not checked. A row that was found also implies
// a model, so setTimes() can go ahead.
void TimelineTrack::onMoveRequest(const QString& trackId, const QString& id, qlonglong position)
{
    if (trackId != m_trackId)
        return;
    const int index = indexOf(id);
    if (index < 0) {
        qWarning() << "[BaseTrack] _findElementIndex: elementId not found:" << id;
        qWarning() << "[BaseTrack] _applyMoveElement: element not found:" << id;
        return;
    }
    const qint64 length = endTime(index) - startTime(index);
    setTimes(index, position, position + length);
    logSnapshot(QStringLiteral("After Undo/Redo Move"));
}

// Restores both edges. Followers are not called, since their own changes were recorded as separate
// trims, additions or removals under their track ids.
void TimelineTrack::onTrimRequest(const QString& trackId, const QString& id, qlonglong start, qlonglong end)
{
    if (trackId != m_trackId)
        return;
    const int index = indexOf(id);
    if (index < 0) {
        qWarning() << "[BaseTrack] _findElementIndex: elementId not found:" << id;
        qWarning() << "[BaseTrack] _applyTrimElement: element not found:" << id;
        return;
    }
    setTimes(index, start, end);
    logSnapshot(QStringLiteral("After Undo/Redo Trim"));
}

void TimelineTrack::onAddRequest(const QString& trackId, const QVariantMap& data, int insertIndex)
{
    if (trackId != m_trackId || !m_model)
        return;
    // The recorded index is limited to the current rows: 7 in a list of 3 appends at 3. The data
    // carries the old id, so other records for this element find it again.
    m_model->insert(std::clamp(insertIndex, 0, count()), data);
    logSnapshot(QStringLiteral("After Undo/Redo Add"));
}

void TimelineTrack::onRemoveRequest(const QString& trackId, const QString& id)
{
    if (trackId != m_trackId)
        return;
    // The recorded index plays no part here; the row is found by id because other edits may have
    // moved it.
    const int index = indexOf(id);
    if (index < 0) {
        qWarning() << "[BaseTrack] _findElementIndex: elementId not found:" << id;
        qWarning() << "[BaseTrack] _applyRemoveElement: element not found:" << id;
        return;
    }
    m_model->remove(index);
    emit itemRemoved(index);
    logSnapshot(QStringLiteral("After Undo/Redo Remove"));
}

void TimelineTrack::onSetPropertyRequest(const QString& trackId, const QString& id, const QString& name,
                                         const QVariant& value)
{
    if (trackId != m_trackId)
        return;
    const int index = indexOf(id);
    if (index < 0) {
        qWarning() << "[BaseTrack] _findElementIndex: elementId not found:" << id;
        qWarning() << "[BaseTrack] _applySetElementProperty: element not found:" << id;
        return;
    }
    // Serves speed as well as any other property. The model's change signal then refreshes the
    // layout through modelTouched().
    m_model->setProperty(index, name, value);
}
