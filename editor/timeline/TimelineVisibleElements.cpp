#include "timeline/TimelineVisibleElements.h"

#include <QSet>

#include <algorithm>

namespace {

// Above the roles of every timeline list.
constexpr int kSourceRowRole = Qt::UserRole + 0x1000;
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
    if (m_track) {
        connect(m_track, &TimelineTrack::modelChanged, this, &TimelineVisibleElements::attachModel);
        // Edits move elements: a speed change on the slice track moves every later slice.
        connect(m_track, &TimelineTrack::layoutChanged, this, &TimelineVisibleElements::sync);
    }
    attachModel();
    emit trackChanged();
}

void TimelineVisibleElements::setFromMs(double ms)
{
    if (m_fromMs == ms)
        return;
    m_fromMs = ms;
    sync();
    emit rangeChanged();
}

void TimelineVisibleElements::setToMs(double ms)
{
    if (m_toMs == ms)
        return;
    m_toMs = ms;
    sync();
    emit rangeChanged();
}

void TimelineVisibleElements::setKeepElementId(const QString& id)
{
    if (m_keepElementId == id)
        return;
    m_keepElementId = id;
    sync();
    emit keepElementIdChanged();
}

void TimelineVisibleElements::attachModel()
{
    ClipListModel* model = m_track ? m_track->model() : nullptr;
    if (model == m_model && !m_connections.isEmpty())
        return;
    const int before = count();
    beginResetModel();
    for (const auto& connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_model = model;
    m_rows.clear();
    if (model) {
        // Connected after the track, which the view's rows ask about their places.
        const auto resync = [this] { sync(); };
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
        const bool near = m_track->previewEnd(i) >= m_fromMs && m_track->previewStart(i) <= m_toMs;
        if (!near && m_keepElementId.isEmpty())
            continue;
        const QString id = m_model->data(m_model->index(i, 0), kIdRole).toString();
        if (near || id == m_keepElementId)
            rows.append({id, i});
    }
    return rows;
}

void TimelineVisibleElements::sync()
{
    if (!m_model)
        return;
    const QList<Row> wanted = wantedRows();
    QSet<QString> wantedIds;
    for (const Row& row : wanted)
        wantedIds.insert(row.elementId);
    QSet<QString> haveIds;
    for (const Row& row : std::as_const(m_rows))
        haveIds.insert(row.elementId);

    // The elements kept must keep their order; ids seen twice cannot be followed either.
    bool follow = wantedIds.size() == wanted.size() && haveIds.size() == m_rows.size();
    if (follow) {
        qsizetype w = 0;
        for (const Row& row : std::as_const(m_rows)) {
            if (!wantedIds.contains(row.elementId))
                continue;
            while (w < wanted.size() && wanted.at(w).elementId != row.elementId)
                ++w;
            if (w == wanted.size()) {
                follow = false;
                break;
            }
            ++w;
        }
    }
    const int before = count();
    if (!follow) {
        beginResetModel();
        m_rows = wanted;
        endResetModel();
        if (count() != before)
            emit countChanged();
        return;
    }

    // Rows of elements gone from the range, in runs from the end.
    for (int last = int(m_rows.size()) - 1; last >= 0;) {
        if (wantedIds.contains(m_rows.at(last).elementId)) {
            --last;
            continue;
        }
        int first = last;
        while (first > 0 && !wantedIds.contains(m_rows.at(first - 1).elementId))
            --first;
        beginRemoveRows(QModelIndex(), first, last);
        m_rows.remove(first, last - first + 1);
        endRemoveRows();
        last = first - 1;
    }
    // Rows of elements new in the range, in runs, and the track rows of those kept.
    int firstMoved = -1;
    int lastMoved = -1;
    for (int i = 0; i < wanted.size();) {
        if (i < m_rows.size() && m_rows.at(i).elementId == wanted.at(i).elementId) {
            if (m_rows.at(i).sourceRow != wanted.at(i).sourceRow) {
                m_rows[i].sourceRow = wanted.at(i).sourceRow;
                firstMoved = firstMoved < 0 ? i : firstMoved;
                lastMoved = i;
            }
            ++i;
            continue;
        }
        int end = i;
        while (end < wanted.size() && !haveIds.contains(wanted.at(end).elementId))
            ++end;
        beginInsertRows(QModelIndex(), i, end - 1);
        m_rows.insert(i, end - i, Row());
        std::copy(wanted.begin() + i, wanted.begin() + end, m_rows.begin() + i);
        endInsertRows();
        i = end;
    }
    if (firstMoved >= 0)
        emit dataChanged(index(firstMoved), index(lastMoved), {kSourceRowRole});
    if (count() != before)
        emit countChanged();
}

void TimelineVisibleElements::forwardDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                                 const QList<int>& roles)
{
    const auto byRow = [](const Row& row, int sourceRow) { return row.sourceRow < sourceRow; };
    const auto first = std::lower_bound(m_rows.cbegin(), m_rows.cend(), topLeft.row(), byRow);
    const auto end = std::lower_bound(first, m_rows.cend(), bottomRight.row() + 1, byRow);
    if (first == end)
        return;
    emit dataChanged(index(int(first - m_rows.cbegin())), index(int(end - m_rows.cbegin()) - 1), roles);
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
