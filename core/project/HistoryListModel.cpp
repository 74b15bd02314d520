/*
 * Keeps the list of projects in history.json and shows it to QML, newest first. Other processes
 * may write the same file, so save() takes a lock, re-reads the file, merges, sorts and only then
 * writes. Two sets steer the merge: m_syncedPaths holds the paths known to be on disk at the last
 * exchange, and m_changedPaths those added or renamed here since. Duration and thumbnail come from
 * each project file, not from the history.
 */
#include "project/HistoryListModel.h"

#include "project/AtomicFileWriter.h"
#include "project/HistoryItemInfo.h"
#include "project/HistoryMerge.h"
#include "DefaultFolderLocation.h"
#include "project/JsonRead.h"
#include "project/ProjectFileRemover.h"
#include "project/ReadWarnings.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLockFile>
#include <QStandardPaths>

#include <algorithm>

namespace {
const QString kFileName = QStringLiteral("history.json");
// Long enough for another process to finish one write, short enough not to hang the caller.
const int kLockWaitMs = 10000;

// Missing is kept apart from the failures because it is normal before the first save, and load()
// treats it differently.
enum class ReadResult { Missing, Unopenable, Invalid, Read };

ReadResult readJson(const QString& path, QJsonDocument* document, QString* error,
                    QByteArray* bytes = nullptr)
{
    if (!QFileInfo::exists(path))
        return ReadResult::Missing;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return ReadResult::Unopenable;
    const QByteArray content = file.readAll();
    // Handed out before parsing, since save() compares the raw text with what it is about to
    // write.
    if (bytes)
        *bytes = content;
    QJsonParseError parseError;
    *document = QJsonDocument::fromJson(content, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        *error = parseError.errorString();
        return ReadResult::Invalid;
    }
    return ReadResult::Read;
}

// The file's modification time; 0 when there is no such file.
qint64 modificationTime(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() ? info.lastModified().toMSecsSinceEpoch() : 0;
}

QString pathOf(const QJsonValue& value)
{
    // A value that is not an object gives an empty path here, so callers need only one test for
    // unusable entries.
    return value.toObject().value(QStringLiteral("filePath")).toString();
}

// Name and creation time of a history object, with the fallbacks of the project file.
std::pair<QString, qint64> nameAndCreatedTime(const QJsonObject& object, const QString& path)
{
    QString name = object.value(QStringLiteral("projectName")).toString();
    if (name.isEmpty())
        name = QFileInfo(path).completeBaseName();
    qint64 created = JsonRead::wallClock(object, QStringLiteral("createdTime"));
    // Zero stands for no stored time. The file's own time replaces it, and that is 0 again when
    // the project is gone.
    if (created == 0)
        created = modificationTime(path);
    return {name, created};
}
} // namespace

HistoryListModel::HistoryListModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

// Loads at once, unlike the constructor above, which leaves loading to componentComplete() or
// setStoragePath().
HistoryListModel::HistoryListModel(const QString& storagePath, QObject* parent)
    : QAbstractListModel(parent)
    , m_storagePath(storagePath)
{
    qDebug() << "[History] 存储路径:" << m_storagePath;
    load();
}

HistoryListModel::~HistoryListModel()
{
    // Has to run before the rows are deleted, because it merges and writes them.
    save();
    removeEntries();
}

QString HistoryListModel::defaultStoragePath()
{
    return DefaultFolderLocation::choose();
}

void HistoryListModel::classBegin()
{
    // Holds back the load in setStoragePath() while QML is still assigning properties, so that
    // componentComplete() loads just once, from the final folder.
    m_completing = true;
}

void HistoryListModel::componentComplete()
{
    m_completing = false;
    if (m_storagePath.isEmpty()) {
        m_storagePath = defaultStoragePath();
        qDebug() << "[History] 存储路径:" << m_storagePath;
        emit storagePathChanged();
    }
    load();
}

void HistoryListModel::setStoragePath(const QString& path)
{
    if (m_storagePath == path)
        return;
    m_storagePath = path;
    emit storagePathChanged();
    // If the new folder has no history file, the current rows stay and the next save writes them
    // there.
    if (!m_completing)
        load();
}

int HistoryListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant HistoryListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= count())
        return {};
    const HistoryItemInfo* item = m_items.at(index.row());
    switch (role) {
    case ProjectNameRole:
        return item->projectName();
    case FilePathRole:
        return item->filePath();
    case CreatedTimeRole:
        return item->createdTime();
    case ModifiedTimeRole:
        return item->modifiedTime();
    case DurationRole:
        return item->duration();
    case ThumbnailPathRole:
        return item->thumbnailPath();
    case CreatedTimeStringRole:
        return formatDateTime(item->createdTime());
    case ModifiedTimeStringRole:
        return formatDateTime(item->modifiedTime());
    case DurationStringRole:
        return formatDuration(item->duration());
    case FileExistsRole:
        // Asked of the disk on each read. The model sends no signal when a file vanishes, so a
        // view notices only when it asks again.
        return QFileInfo::exists(item->filePath());
    default:
        return {};
    }
}

QHash<int, QByteArray> HistoryListModel::roleNames() const
{
    return {{ProjectNameRole, "projectName"},
            {FilePathRole, "filePath"},
            {CreatedTimeRole, "createdTime"},
            {ModifiedTimeRole, "modifiedTime"},
            {DurationRole, "duration"},
            {ThumbnailPathRole, "thumbnailPath"},
            {CreatedTimeStringRole, "createdTimeString"},
            {ModifiedTimeStringRole, "modifiedTimeString"},
            {DurationStringRole, "durationString"},
            {FileExistsRole, "fileExists"}};
}

bool HistoryListModel::addHistory(const QString& filePath, const QString& projectName,
                                  qint64 duration, const QString& thumbnailPath)
{
    // The row takes these three from the project file instead, through parseKorvantaFile().
    Q_UNUSED(projectName);
    Q_UNUSED(duration);
    Q_UNUSED(thumbnailPath);
    if (filePath.isEmpty()) {
        qWarning() << "[History] addHistory: 路径为空";
        return false;
    }
    bool replaced = false;
    // An older row for the same path goes first, so that the path is not listed twice and the new
    // row can land at its sorted position.
    for (int row = 0; row < count(); ++row) {
        if (m_items.at(row)->filePath() == filePath) {
            beginRemoveRows(QModelIndex(), row, row);
            delete m_items.takeAt(row);
            endRemoveRows();
            replaced = true;
            break;
        }
    }
    HistoryItemInfo* item = parseKorvantaFile(filePath);
    if (!item) {
        qWarning() << "[History] addHistory: 解析失败:" << filePath;
        // The old row is already gone, so the count has changed even though the add failed.
        if (replaced)
            emit countChanged();
        return false;
    }
    // Finds the first older row, which relies on the list being newest first. With times 50, 40,
    // 40 and 30, a new 40 goes to row 3, after its equals; if no row is older it goes to the end.
    const auto before = std::find_if(m_items.cbegin(), m_items.cend(), [item](const HistoryItemInfo* other) {
        return other->modifiedTime() < item->modifiedTime();
    });
    const int row = int(before - m_items.cbegin());
    beginInsertRows(QModelIndex(), row, row);
    m_items.insert(row, item);
    endInsertRows();
    // Marked before save(), so that the merge can tell this row is news from here and not one that
    // another process removed.
    m_changedPaths.insert(filePath);
    // Copied now because the merge in save() can delete rows, and the item with them.
    const QString name = item->projectName();
    emit countChanged();
    emit historyAdded(filePath);
    save();
    qDebug() << "[History] 添加" << name << filePath;
    return true;
}

bool HistoryListModel::removeHistory(int index)
{
    if (index < 0 || index >= count()) {
        qWarning() << "[History] removeHistory 索引越界:" << index;
        return false;
    }
    const QString path = m_items.at(index)->filePath();
    // The other listed projects, which the remover gets along with the path. Rows with the same
    // path are left out.
    QStringList others;
    for (const HistoryItemInfo* item : std::as_const(m_items)) {
        if (item->filePath() != path)
            others.append(item->filePath());
    }
    // Removing a row also goes for the project's files, not only its entry. The row leaves the
    // list whatever this returns.
    deleteProjectFiles(path, others);
    beginRemoveRows(QModelIndex(), index, index);
    delete m_items.takeAt(index);
    endRemoveRows();
    // The path stays in m_syncedPaths until save() is done, which lets the merge tell a row
    // removed here from one that another process added.
    m_changedPaths.remove(path);
    emit countChanged();
    save();
    emit historyRemoved(path);
    qDebug() << "[History] 已删除 索引:" << index << path;
    return true;
}

bool HistoryListModel::removeHistoryByPath(const QString& filePath)
{
    for (int row = 0; row < count(); ++row) {
        if (m_items.at(row)->filePath() == filePath)
            return removeHistory(row);
    }
    qWarning() << "[History] removeByPath 未找到:" << filePath;
    return false;
}

void HistoryListModel::clear()
{
    if (m_items.isEmpty())
        return;
    // Works on the rows alone: unlike removeHistory(), it deletes no project files and saves
    // nothing.
    beginResetModel();
    removeEntries();
    endResetModel();
    m_changedPaths.clear();
    emit countChanged();
}

QVariantMap HistoryListModel::get(int index) const
{
    QVariantMap map;
    if (index < 0 || index >= count())
        return map;
    const QHash<int, QByteArray> names = roleNames();
    // Keys are the role names, so QML reads the same properties here as in a delegate, formatted
    // strings included. A bad index gives an empty map.
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        map.insert(QString::fromUtf8(it.value()), data(this->index(index, 0), it.key()));
    return map;
}

void HistoryListModel::refresh()
{
    for (int row = count() - 1; row >= 0; --row) {
        if (!QFileInfo::exists(m_items.at(row)->filePath()))
            removeHistory(row);
    }
}

bool HistoryListModel::updateProjectName(const QString& filePath, const QString& projectName)
{
    for (int row = 0; row < count(); ++row) {
        if (m_items.at(row)->filePath() != filePath)
            continue;
        m_items.at(row)->setProjectName(projectName);
        const QModelIndex i = index(row, 0);
        // Sent before save(), which may sort the row to another position and make this index
        // stale.
        emit dataChanged(i, i, {ProjectNameRole});
        // Without this mark the merge could not tell the new name from the old one still on disk.
        // The project file itself is not rewritten.
        m_changedPaths.insert(filePath);
        save();
        return true;
    }
    qWarning() << "[History] updateProjectName: 未找到路径:" << filePath;
    return false;
}

void HistoryListModel::load()
{
    const QString path = getStorageFilePath();
    QJsonDocument document;
    QString error;
    // Whatever goes wrong here, the rows already in memory stay; they are replaced only once a
    // valid array has been read.
    switch (readJson(path, &document, &error)) {
    case ReadResult::Missing:
        qDebug() << "[History] 存储文件不存在，跳过加载:" << path;
        // Nothing on disk to stay in step with: the next save writes every row.
        m_syncedPaths.clear();
        return;
    case ReadResult::Unopenable:
        qWarning() << "[History] 无法打开存储文件:" << path;
        return;
    case ReadResult::Invalid:
        qWarning() << "[History] 解析存储文件失败:" << error;
        return;
    case ReadResult::Read:
        break;
    }
    if (!document.isArray()) {
        qWarning() << "[History] 存储文件格式错误，期望数组";
        return;
    }
    ReadWarnings warnings(path);
    beginResetModel();
    removeEntries();
    for (const QJsonValue& value : document.array()) {
        // Entries without a path, or that are not objects, give null and are passed over.
        if (HistoryItemInfo* item = entryFromHistoryObject(value))
            m_items.append(item);
    }
    // The order in the file is not relied on, since addHistory() needs newest first to find its
    // row.
    sortNewestFirst();
    endResetModel();
    // The rows just read become the baseline for the next merge, with no change pending.
    markSynced();
    emit countChanged();
    qDebug() << "[History] 加载完成" << count() << "条";
}

void HistoryListModel::save()
{
    const QString path = getStorageFilePath();
    // No file and nothing to put in one: nothing to write, and no folder to make.
    if (m_items.isEmpty() && !QFileInfo::exists(path))
        return;
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir(folder).exists()) {
        qWarning() << "[History] 存储目录不存在，正在创建:" << folder;
        // The lock file goes into the same folder, so the folder has to exist before locking.
        QDir().mkpath(folder);
    }
    // Every writer re-reads and merges under this lock, so no process writes over another's
    // change. A lock left by a process that died is taken over.
    QLockFile lock(path + QStringLiteral(".lock"));
    if (!lock.tryLock(kLockWaitMs)) {
        qWarning() << "[History] 无法保存:" << path << "lock" << lock.error();
        // Nothing is lost in memory: both sets stay as they are, and the next save tries again.
        return;
    }
    QJsonDocument document;
    QString error;
    QByteArray onDisk;
    // False for a file that is missing, unreadable or not an array. The array passed on is then
    // empty, and the flag keeps the merge from reading that as every project having been removed.
    const bool diskRead = readJson(path, &document, &error, &onDisk) == ReadResult::Read
                          && document.isArray();
    mergeWithDisk(document.array(), diskRead);

    // Takes in edits made since the last save, so that a project just worked on moves up. A
    // project whose file is gone keeps its last known time.
    for (HistoryItemInfo* item : std::as_const(m_items)) {
        if (!item->filePath().isEmpty() && QFileInfo::exists(item->filePath()))
            item->setModifiedTime(modificationTime(item->filePath()));
    }
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList persistent = persistentIndexList();
    // Sorting changes the row numbers but not the item pointers, so these tell where each
    // persistent index has to go. A view's selection on row 2 follows its project to row 0 when
    // that becomes the newest.
    QList<HistoryItemInfo*> tracked;
    for (const QModelIndex& i : persistent)
        tracked.append(m_items.at(i.row()));
    sortNewestFirst();
    QModelIndexList moved;
    for (HistoryItemInfo* item : std::as_const(tracked))
        moved.append(index(int(m_items.indexOf(item)), 0));
    changePersistentIndexList(persistent, moved);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);

    QJsonArray array;
    for (const HistoryItemInfo* item : std::as_const(m_items)) {
        array.append(QJsonObject{{QStringLiteral("filePath"), item->filePath()},
                                 {QStringLiteral("projectName"), item->projectName()},
                                 {QStringLiteral("createdTime"), item->createdTime()},
                                 {QStringLiteral("modifiedTime"), item->modifiedTime()}});
    }
    const QByteArray content = QJsonDocument(array).toJson(QJsonDocument::Indented);
    // The same text is already on disk, so the file is left alone, but the merge still counts as a
    // finished exchange.
    if (diskRead && content == onDisk) {
        markSynced();
        return;
    }
    if (AtomicFileWriter::write(path, content) != AtomicFileWriter::Result::Written) {
        qWarning() << "[History] 无法保存:" << path;
        // What the others wrote is taken in; this process's own changes stay pending.
        if (diskRead) {
            m_syncedPaths.clear();
            for (const QJsonValue& value : document.array())
                m_syncedPaths.insert(pathOf(value));
        }
        return;
    }
    markSynced();
    qDebug() << "[History] 保存完成" << count() << "条";
}

QString HistoryListModel::getStorageFilePath() const
{
    // Also serves calls made before any folder is set.
    const QString folder = m_storagePath.isEmpty()
                               ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                               : m_storagePath;
    return QDir(folder).filePath(kFileName);
}

HistoryItemInfo* HistoryListModel::parseKorvantaFile(const QString& filePath)
{
    ReadWarnings warnings(filePath);
    QJsonDocument document;
    QString error;
    switch (readJson(filePath, &document, &error)) {
    case ReadResult::Missing:
        qDebug() << "[History] 工程文件不存在，跳过:" << filePath;
        return nullptr;
    case ReadResult::Unopenable:
        qWarning() << "[History] 无法打开工程文件:" << filePath;
        return nullptr;
    case ReadResult::Invalid:
        qWarning() << "[History] 解析工程文件JSON失败:" << error;
        return nullptr;
    case ReadResult::Read:
        break;
    }
    if (!document.isObject()) {
        qWarning() << "[History] 工程文件格式错误，期望对象";
        return nullptr;
    }
    const QJsonObject project = document.object();
    // Made only after the checks above, so the early returns leave nothing behind. The model is
    // the parent and frees the item even if no row ever takes it.
    auto* item = new HistoryItemInfo(this);
    item->setFilePath(filePath);
    QString name = project.value(QStringLiteral("projectName")).toString();
    // With no stored name the file name does, without its last suffix: Demo.v2.json gives Demo.v2.
    item->setProjectName(name.isEmpty() ? QFileInfo(filePath).completeBaseName() : name);
    const qint64 modified = modificationTime(filePath);
    const QDateTime start =
        QDateTime::fromString(project.value(QStringLiteral("startTime")).toString(), Qt::ISODate);
    // A missing or malformed start time falls back to the file's modification time.
    item->setCreatedTime(start.isValid() ? start.toMSecsSinceEpoch() : modified);
    item->setModifiedTime(modified);
    item->setDuration(JsonRead::time(project, QStringLiteral("duration")));
    item->setThumbnailPath(project.value(QStringLiteral("thumbnailPath")).toString());
    return item;
}

void HistoryListModel::fillDurationAndThumbnailFromKorvanta(HistoryItemInfo* item)
{
    if (!item || item->filePath().isEmpty())
        return;
    ReadWarnings warnings(item->filePath());
    QJsonDocument document;
    QString error;
    // On failure the item keeps its duration and thumbnail as they were, so a project whose file
    // is gone still has its row.
    if (readJson(item->filePath(), &document, &error) != ReadResult::Read || !document.isObject())
        return;
    const QJsonObject project = document.object();
    item->setDuration(JsonRead::time(project, QStringLiteral("duration")));
    item->setThumbnailPath(project.value(QStringLiteral("thumbnailPath")).toString());
}

bool HistoryListModel::deleteProjectFiles(const QString& filePath, const QStringList& otherProjects)
{
    return ProjectFileRemover::remove(filePath, otherProjects);
}

QString HistoryListModel::formatDateTime(qint64 ms)
{
    // Zero stands for an unknown time and shows as nothing, not as a date in 1970.
    if (ms <= 0)
        return {};
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString HistoryListModel::formatDuration(qint64 ms)
{
    if (ms <= 0)
        return QStringLiteral("00:00");
    const qint64 seconds = ms / 1000;
    const auto two = [](qint64 n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    // Under an hour the hours are left out: 125000 ms gives 02:05, and 3725000 ms gives 01:02:05.
    // Part seconds are cut, and hours past 99 simply take more digits.
    if (ms < 3600000)
        return QStringLiteral("%1:%2").arg(two(seconds / 60 % 60), two(seconds % 60));
    return QStringLiteral("%1:%2:%3").arg(two(seconds / 3600), two(seconds / 60 % 60), two(seconds % 60));
}

HistoryItemInfo* HistoryListModel::entryFromHistoryObject(const QJsonValue& value)
{
    if (!value.isObject())
        return nullptr;
    const QString path = pathOf(value);
    if (path.isEmpty())
        return nullptr;
    const QJsonObject object = value.toObject();
    auto* item = new HistoryItemInfo(this);
    item->setFilePath(path);
    const auto [name, created] = nameAndCreatedTime(object, path);
    item->setProjectName(name);
    item->setCreatedTime(created);
    qint64 modified = JsonRead::wallClock(object, QStringLiteral("modifiedTime"));
    // The stored time wins here, even if the file has changed since; the next save() brings it up
    // to date.
    item->setModifiedTime(modified == 0 ? modificationTime(path) : modified);
    fillDurationAndThumbnailFromKorvanta(item);
    return item;
}

void HistoryListModel::mergeWithDisk(const QJsonArray& disk, bool diskRead)
{
    ReadWarnings warnings(getStorageFilePath());
    QList<QJsonValue> entries;
    QStringList diskPaths;
    // Both lists skip the same entries and so share their indexes. The plan's disk indexes count
    // in these lists, not in the raw array: with an unusable second entry, the third has index 1.
    for (const QJsonValue& value : disk) {
        if (!value.isObject() || pathOf(value).isEmpty())
            continue;
        entries.append(value);
        diskPaths.append(pathOf(value));
    }
    QStringList local;
    for (const HistoryItemInfo* item : std::as_const(m_items))
        local.append(item->filePath());
    const HistoryMerge::Plan plan =
        HistoryMerge::plan(local, m_changedPaths, m_syncedPaths, diskPaths, diskRead);

    // Done before any row is removed or added, while the plan's row numbers still fit the list.
    for (const auto& [row, diskIndex] : plan.refreshRows) {
        HistoryItemInfo* item = m_items.at(row);
        const auto [name, created] = nameAndCreatedTime(entries.at(diskIndex).toObject(), item->filePath());
        // Spares the views a dataChanged for rows that are already up to date.
        if (item->projectName() == name && item->createdTime() == created)
            continue;
        item->setProjectName(name);
        item->setCreatedTime(created);
        emit dataChanged(index(row, 0), index(row, 0));
    }
    // From the last row back, so that removing one does not shift those still to go.
    for (auto it = plan.dropRows.crbegin(); it != plan.dropRows.crend(); ++it) {
        beginRemoveRows(QModelIndex(), *it, *it);
        delete m_items.takeAt(*it);
        endRemoveRows();
    }
    for (int diskIndex : plan.adoptDiskIndexes) {
        // Cannot be null, since the loop above kept only objects with a path.
        HistoryItemInfo* item = entryFromHistoryObject(entries.at(diskIndex));
        beginInsertRows(QModelIndex(), count(), count());
        // Appended without regard to time, because save() sorts after the merge.
        m_items.append(item);
        endInsertRows();
    }
    if (!plan.dropRows.isEmpty() || !plan.adoptDiskIndexes.isEmpty())
        emit countChanged();
}

void HistoryListModel::sortNewestFirst()
{
    // Stable, so that projects with equal times keep their order. Otherwise two saves of the same
    // list could differ in text and cause a needless write.
    std::stable_sort(m_items.begin(), m_items.end(), [](const HistoryItemInfo* a, const HistoryItemInfo* b) {
        return a->modifiedTime() > b->modifiedTime();
    });
}

void HistoryListModel::removeEntries()
{
    // Tells no view; a caller with views attached must wrap this in a model reset, as load() and
    // clear() do.
    qDeleteAll(m_items);
    m_items.clear();
}

void HistoryListModel::markSynced()
{
    // The two sets change together: what is now on disk is the new baseline, and nothing is
    // pending against it.
    m_syncedPaths.clear();
    for (const HistoryItemInfo* item : std::as_const(m_items))
        m_syncedPaths.insert(item->filePath());
    m_changedPaths.clear();
}
