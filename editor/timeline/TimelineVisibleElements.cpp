/*
 * Keeps a list of rows, each tying an element id to a row of the track's model, and answers reads
 * and writes through that tie. Track and model signals update the list at once through sync(true),
 * while range changes queue a sync(false) for the next turn of the event loop. A new model instead
 * rebuilds the list inside a reset. sync compares the result of wantedRows with m_rows and
 * announces the difference in a fixed order: shifted source rows, handed-over rows, removals, then
 * additions at the end.
 */
#include "timeline/TimelineVisibleElements.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

// Above the roles of every timeline list.
constexpr int kSourceRowRole = Qt::UserRole + 0x1000;
// wantedRows and sync read the element id from the track's model under this role, so the number
// has to agree with the model's own.
constexpr int kIdRole = Qt::UserRole + 1;

} // namespace

TimelineVisibleElements::TimelineVisibleElements(QObject* parent) : QAbstractListModel(parent) {}

void TimelineVisibleElements::setTrack(TimelineTrack* track)
{
    if (m_track == track)
        return;
    if (m_track)
        disconnect(m_track, nullptr, this, nullptr);
    m_track = track;
    // modelChanged reports only later changes, so the model the track already has is picked up by
    // the direct attachModel call below.
    if (m_track) {
        connect(m_track, &TimelineTrack::modelChanged, this, &TimelineVisibleElements::attachModel);
        // Edits move elements: a speed change on the slice track moves every later slice.
        connect(m_track, &TimelineTrack::layoutChanged, this, [this] { sync(true); });
    }
    attachModel();
    emit trackChanged();
}

void TimelineVisibleElements::setFromMs(double ms)
{
    if (m_fromMs == ms)
        return;
    m_fromMs = ms;
    scheduleSync();
    emit rangeChanged();
}

void TimelineVisibleElements::setToMs(double ms)
{
    if (m_toMs == ms)
        return;
    m_toMs = ms;
    scheduleSync();
    emit rangeChanged();
}

// Syncs at once instead of queueing, so a kept element that is on the track has its row before
// keepElementIdChanged is emitted.
void TimelineVisibleElements::setKeepElementId(const QString& id)
{
    if (m_keepElementId == id)
        return;
    m_keepElementId = id;
    sync(true);
    emit keepElementIdChanged();
}

void TimelineVisibleElements::attachModel()
{
    ClipListModel* model = m_track ? m_track->model() : nullptr;
    // Without connections nothing has been attached yet, so two null pointers do not count as a
    // match and the reset still runs.
    if (model == m_model && !m_connections.isEmpty())
        return;
    const int before = count();
    // The model is swapped inside the reset because data() and roleNames() both read from it:
    // views have to drop old values and role names together.
    beginResetModel();
    for (const auto& connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_model = model;
    m_rows.clear();
    if (model) {
        // Connected after the track, which the view's rows ask about their places.
        const auto resync = [this] { sync(true); };
        m_connections << connect(model, &QAbstractItemModel::rowsInserted, this, resync)
                      << connect(model, &QAbstractItemModel::rowsRemoved, this, resync)
                      << connect(model, &QAbstractItemModel::rowsMoved, this, resync)
                      << connect(model, &QAbstractItemModel::modelReset, this, resync)
                      << connect(model, &QAbstractItemModel::layoutChanged, this, resync)
                      << connect(model, &QAbstractItemModel::dataChanged, this,
                                 &TimelineVisibleElements::forwardDataChanged);
        m_rows = wantedRows();
    }
    endResetModel();
    if (count() != before)
        emit countChanged();
}

QList<TimelineVisibleElements::Row> TimelineVisibleElements::wantedRows() const
{
    QList<Row> rows;
    if (!m_track || !m_model)
        return rows;
    for (int i = 0, n = m_model->rowCount(); i < n; ++i) {
        // Both ends are inclusive: with a range of 1000 to 5000, an element ending at 1000 and one
        // starting at 5000 both get rows.
        const bool near = m_track->previewEnd(i) >= m_fromMs && m_track->previewStart(i) <= m_toMs;
        // A far element matters only if it may be the kept one, so its id is not even read when
        // nothing is kept.
        if (!near && m_keepElementId.isEmpty())
            continue;
        const QString id = m_model->data(m_model->index(i, 0), kIdRole).toString();
        if (near || id == m_keepElementId)
            rows.append({id, i});
    }
    return rows;
}

void TimelineVisibleElements::scheduleSync()
{
    if (m_syncScheduled)
        return;
    m_syncScheduled = true;
    QMetaObject::invokeMethod(this, [this] {
        // A direct sync in the meantime clears the flag and has already used the new range, so the
        // queued call then has nothing to do.
        if (m_syncScheduled)
            sync(false);
    }, Qt::QueuedConnection);
}

void TimelineVisibleElements::sync(bool trackChanged)
{
    m_syncScheduled = false;
    if (!m_model)
        return;
    const QList<Row> wanted = wantedRows();
    // Equal ids collapse in the hash: ids a, b, b give 2 entries for 3 rows. The size comparison
    // below detects this and falls back to a full reset.
    QHash<QString, qsizetype> wantedAt;
    wantedAt.reserve(wanted.size());
    for (qsizetype i = 0; i < wanted.size(); ++i)
        wantedAt.insert(wanted.at(i).elementId, i);
    QSet<QString> haveIds;
    haveIds.reserve(m_rows.size());
    for (const Row& row : std::as_const(m_rows))
        haveIds.insert(row.elementId);
    const int before = count();
    // Ids seen twice cannot be followed.
    if (wantedAt.size() != wanted.size() || haveIds.size() != m_rows.size()) {
        beginResetModel();
        m_rows = wanted;
        endResetModel();
        if (count() != before)
            emit countChanged();
        return;
    }

    // Rows that keep their element take its track row; rows of elements that left the range
    // are free. The row of an element gone from the track is not handed on: whoever holds its
    // model object (the right panel) must not find another element in it.
    QSet<QString> trackIds;
    // The ids are collected only after a track change. For a moved range the set stays empty and
    // is not consulted, since every leaving row counts as free.
    if (trackChanged) {
        for (int i = 0, n = m_model->rowCount(); i < n; ++i)
            trackIds.insert(m_model->data(m_model->index(i, 0), kIdRole).toString());
    }
    QList<int> moved;
    QList<int> free;
    QList<int> gone;
    for (int r = 0; r < int(m_rows.size()); ++r) {
        const auto at = wantedAt.constFind(m_rows.at(r).elementId);
        if (at == wantedAt.cend()) {
            (!trackChanged || trackIds.contains(m_rows.at(r).elementId) ? free : gone).append(r);
            continue;
        }
        const int sourceRow = wanted.at(*at).sourceRow;
        if (m_rows.at(r).sourceRow != sourceRow) {
            m_rows[r].sourceRow = sourceRow;
            moved.append(r);
        }
    }
    QList<qsizetype> entering;
    for (qsizetype i = 0; i < wanted.size(); ++i) {
        if (!haveIds.contains(wanted.at(i).elementId))
            entering.append(i);
    }
    // These rows still show the same element, so only sourceRow is announced. This has to come
    // before the removals, which would shift the row numbers collected in moved, free and gone.
    emitChangedRuns(moved, {kSourceRowRole});

    // Free rows go to entering elements first; what is left of either is removed or added.
    const qsizetype handed = std::min(free.size(), entering.size());
    if (handed > 0) {
        QList<int> handedRows;
        for (qsizetype k = 0; k < handed; ++k) {
            m_rows[free.at(k)] = wanted.at(entering.at(k));
            handedRows.append(free.at(k));
        }
        // The flag encloses only the dataChanged signals, so a directly connected view that reacts
        // to them sees it set. The empty role list tells views that every role may have changed.
        m_handingOver = true;
        emit handingOverChanged();
        emitChangedRuns(handedRows, {});
        m_handingOver = false;
        emit handingOverChanged();
    }
    QList<int> removed = gone;
    removed.append(free.mid(handed));
    std::sort(removed.begin(), removed.end());
    // Runs are removed from the back so that the row numbers still to come stay valid. For rows 2,
    // 3 and 7, row 7 goes first, then 2 to 3 as one run.
    for (qsizetype last = removed.size() - 1; last >= 0;) {
        qsizetype first = last;
        while (first > 0 && removed.at(first - 1) == removed.at(first) - 1)
            --first;
        beginRemoveRows(QModelIndex(), removed.at(first), removed.at(last));
        m_rows.remove(removed.at(first), removed.at(last) - removed.at(first) + 1);
        endRemoveRows();
        last = first - 1;
    }
    if (entering.size() > handed) {
        // Counted after the removals: with 4 rows left and 2 elements to add, the new rows are 4
        // to 5.
        const int from = count();
        beginInsertRows(QModelIndex(), from, from + int(entering.size() - handed) - 1);
        for (qsizetype k = handed; k < entering.size(); ++k)
            m_rows.append(wanted.at(entering.at(k)));
        endInsertRows();
    }
    if (count() != before)
        emit countChanged();
}

// Sorts its own copy and sends one dataChanged per unbroken run: rows 5, 1, 2 give 1 to 2 and then
// 5. An empty list sends nothing.
void TimelineVisibleElements::emitChangedRuns(QList<int> rows, const QList<int>& roles)
{
    std::sort(rows.begin(), rows.end());
    for (qsizetype first = 0; first < rows.size();) {
        qsizetype last = first;
        while (last + 1 < rows.size() && rows.at(last + 1) == rows.at(last) + 1)
            ++last;
        emit dataChanged(index(rows.at(first)), index(rows.at(last)), roles);
        first = last + 1;
    }
}

// Neighbours in the track need not be neighbours here. If track rows 3 to 6 change and the rows
// here point to 5, 9 and 4, rows 0 and 2 are announced separately. The roles pass unchanged
// because both models use the same numbers.
void TimelineVisibleElements::forwardDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                                 const QList<int>& roles)
{
    QList<int> rows;
    for (int r = 0; r < int(m_rows.size()); ++r) {
        const int sourceRow = m_rows.at(r).sourceRow;
        if (sourceRow >= topLeft.row() && sourceRow <= bottomRight.row())
            rows.append(r);
    }
    emitChangedRuns(rows, roles);
}

int TimelineVisibleElements::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant TimelineVisibleElements::data(const QModelIndex& index, int role) const
{
    if (!m_model || !index.isValid() || index.row() >= count())
        return QVariant();
    const int sourceRow = m_rows.at(index.row()).sourceRow;
    if (role == kSourceRowRole)
        return sourceRow;
    return m_model->data(m_model->index(sourceRow, 0), role);
}

// sourceRow is derived from the track and cannot be written. No signal is sent from here: views
// learn of a write through the model's own dataChanged, which forwardDataChanged translates.
bool TimelineVisibleElements::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!m_model || !index.isValid() || index.row() >= count() || role == kSourceRowRole)
        return false;
    return m_model->setData(m_model->index(m_rows.at(index.row()).sourceRow, 0), value, role);
}

QHash<int, QByteArray> TimelineVisibleElements::roleNames() const
{
    QHash<int, QByteArray> names = m_model ? m_model->roleNames() : QHash<int, QByteArray>();
    names.insert(kSourceRowRole, QByteArrayLiteral("sourceRow"));
    return names;
}
