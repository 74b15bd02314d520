/*
 * Presents audio applications as rows whose tick is stored in each record, with a cached count of
 * ticked rows. A tick set through the model or directly on a record arrives at
 * onAppSelectionChanged by way of isSelectedChanged, which announces the row and recounts. Adding
 * and removing records recount as well. When the count differs from the cached one,
 * announceSelection sends the selection signals; the id lists themselves are built afresh from the
 * records on each read.
 */
#include "sources/AudioAppSourceListModel.h"

AudioAppSourceListModel::AudioAppSourceListModel(QObject* parent)
    : OwnedRecordListModel(parent)
{
}

bool AudioAppSourceListModel::addApp(AudioAppInfo* app)
{
    if (!appendRecord(app, false))
        return false;
    // Connected after the append succeeds, so a refused record gets no handler. The connection
    // ends with the record or the model, whichever goes first.
    connect(app, &AudioAppInfo::isSelectedChanged, this, [this, app] { onAppSelectionChanged(app); });
    // The record may arrive already ticked.
    updateSelectedCount();
    return true;
}

bool AudioAppSourceListModel::removeApp(const QString& sessionId)
{
    // Searches by session id directly, since rowOfKey compares the process id given by keyOf.
    const int row = findRow([&](const QObject* record) {
        return static_cast<const AudioAppInfo*>(record)->sessionId() == sessionId;
    });
    if (row < 0)
        return false;
    removeRecordAt(row);
    updateSelectedCount();
    return true;
}

void AudioAppSourceListModel::clear()
{
    if (!clearRecords())
        return;
    // Set directly, without a recount, because no rows remain; the signals go out even if nothing
    // was ticked.
    m_selectedCount = 0;
    announceSelection();
}

void AudioAppSourceListModel::toggleSelection(int index)
{
    // The record's own signal leads to the announcement, so nothing is emitted here.
    if (isRow(index))
        appAt(index)->setIsSelected(!appAt(index)->isSelected());
}

void AudioAppSourceListModel::setSelected(int index, bool selected)
{
    if (isRow(index))
        appAt(index)->setIsSelected(selected);
}

void AudioAppSourceListModel::setSelectedByProcessId(uint processId, bool selected)
{
    const int row = rowOfKey(processId);
    if (row >= 0)
        appAt(row)->setIsSelected(selected);
}

QStringList AudioAppSourceListModel::selectedSessionIds() const
{
    QStringList ids;
    for (const AudioAppInfo* app : recordsAs<AudioAppInfo>()) {
        if (app->isSelected())
            ids.append(app->sessionId());
    }
    return ids;
}

QList<quint32> AudioAppSourceListModel::selectedProcessIds() const
{
    QList<quint32> ids;
    for (const AudioAppInfo* app : recordsAs<AudioAppInfo>()) {
        if (app->isSelected())
            ids.append(app->processId());
    }
    return ids;
}

// The role must be passed as IsSelectedRole: the default Qt::EditRole is refused. A value equal to
// the current tick returns false too.
bool AudioAppSourceListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || !isRow(index.row()) || role != IsSelectedRole)
        return false;
    AudioAppInfo* app = appAt(index.row());
    const bool selected = value.toBool();
    if (selected == app->isSelected())
        return false;
    app->setIsSelected(selected);
    announceSelectedRows(index.row(), index.row());
    updateSelectedCount();
    return true;
}

Qt::ItemFlags AudioAppSourceListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid() || !isRow(index.row()))
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
}

QHash<int, QByteArray> AudioAppSourceListModel::roleNames() const
{
    return {
        {SessionIdRole, "sessionId"},
        {DisplayNameRole, "displayName"},
        {ProcessNameRole, "processName"},
        {ProcessIdRole, "processId"},
        {IconPathRole, "iconPath"},
        {IsSelectedRole, "isSelected"},
    };
}

QVariant AudioAppSourceListModel::recordData(int row, int role) const
{
    const AudioAppInfo* app = appAt(row);
    switch (role) {
    case SessionIdRole:
        return app->sessionId();
    case DisplayNameRole:
        return app->displayName();
    case ProcessNameRole:
        return app->processName();
    case ProcessIdRole:
        return app->processId();
    case IconPathRole:
        return app->iconPath();
    case IsSelectedRole:
        return app->isSelected();
    default:
        return {};
    }
}

QVariant AudioAppSourceListModel::keyOf(const QObject* record) const
{
    return static_cast<const AudioAppInfo*>(record)->processId();
}

void AudioAppSourceListModel::onAppSelectionChanged(const AudioAppInfo* app)
{
    // If a record emits after leaving the list, it matches no row and is ignored.
    const int row = findRow([app](const QObject* record) { return record == app; });
    if (row < 0)
        return;
    announceSelectedRows(row, row);
    updateSelectedCount();
}

void AudioAppSourceListModel::announceSelectedRows(int first, int last)
{
    emit dataChanged(index(first), index(last), {IsSelectedRole});
}

// Counts from scratch, so it holds whatever changed. With 3 rows ticked, removing one of them
// gives 2, which differs from the cached 3 and is announced.
void AudioAppSourceListModel::updateSelectedCount()
{
    int count = 0;
    for (const AudioAppInfo* app : recordsAs<AudioAppInfo>())
        count += app->isSelected() ? 1 : 0;
    if (count == m_selectedCount)
        return;
    m_selectedCount = count;
    announceSelection();
}

void AudioAppSourceListModel::announceSelection()
{
    emit selectedCountChanged();
    emit selectedSessionIdsChanged();
    emit selectedProcessIdsChanged();
    emit selectionChanged();
}

void AudioAppSourceListModel::selectEvery(bool selected)
{
    // An empty list has no last row: the range below would run from 0 to -1.
    if (recordCount() == 0)
        return;
    for (int row = 0; row < recordCount(); ++row)
        appAt(row)->setIsSelected(selected);
    announceSelectedRows(0, recordCount() - 1);
    updateSelectedCount();
}
