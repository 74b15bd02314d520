/*
 * Keeps the cue list behind one mutex and serves it to item views, SRT files and a look-up by
 * time. Loading parses into a local list and swaps it in under the lock, so a failed parse leaves
 * the old cues in place; saving copies the list under the lock and writes the file after releasing
 * it. Signals go out while the mutex is free, because a slot may call rowCount or data, which lock
 * it again, and std::mutex is not recursive. An edit goes through setData, which also rewrites the
 * file named by the last successful load.
 */
#include "subtitles/SubtitleListModel.h"

#include "subtitles/SrtWriter.h"
#include "subtitles/SubtitleParser.h"

#include <QDebug>

SubtitleListModel::SubtitleListModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

int SubtitleListModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: a valid parent is a cue, and cues have no children.
    if (parent.isValid())
        return 0;
    std::lock_guard lock(m_mutex);
    return int(m_items.size());
}

QVariant SubtitleListModel::data(const QModelIndex& index, int role) const
{
    std::lock_guard lock(m_mutex);
    if (!index.isValid() || index.row() < 0 || index.row() >= m_items.size())
        return {};
    const SubtitleItem& item = m_items.at(index.row());
    switch (role) {
    case StartTimeMs:
        return item.startTimeMs();
    case EndTimeMs:
        return item.endTimeMs();
    case Text:
        return item.text();
    default:
        return {};
    }
}

bool SubtitleListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Text)
        return false;
    const QString text = value.toString();
    bool changed = false;
    {
        std::lock_guard lock(m_mutex);
        if (index.row() < 0 || index.row() >= m_items.size())
            return false;
        SubtitleItem& item = m_items[index.row()];
        if (item.text() != text) {
            // Holds back the item's own signals while the mutex is locked, since a slot reading
            // the model would wait for it forever. textChanged is sent by hand further down, after
            // the lock is gone.
            const QSignalBlocker blocker(item);
            item.setText(text);
            changed = true;
        }
    }
    if (changed)
        emit m_items[index.row()].textChanged();
    emit dataChanged(index, index, {Text});
    emit subtitleDataChanged();
    // A failed save is only logged: the edit stays in the list and the call still returns true.
    if (!m_autosavePath.isEmpty() && !saveToSrtFile(m_autosavePath))
        qWarning().noquote() << "SubtitleListModel: 自动保存字幕文件失败:" << m_autosavePath;
    return true;
}

Qt::ItemFlags SubtitleListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
}

QHash<int, QByteArray> SubtitleListModel::roleNames() const
{
    return {{StartTimeMs, "startTimeMs"}, {EndTimeMs, "endTimeMs"}, {Text, "text"}};
}

bool SubtitleListModel::loadFromSrtFile(const QString& path)
{
    SubtitleParser parser;
    if (!parser.loadFromFile(path)) {
        qWarning().noquote() << "SubtitleListModel: 加载字幕文件失败:" << parser.errorString();
        return false;
    }
    QList<SubtitleItem> items;
    items.reserve(parser.entries().size());
    for (const SubtitleEntry& entry : parser.entries()) {
        SubtitleItem item;
        item.setStartTimeMs(entry.startMs);
        item.setEndTimeMs(entry.endMs);
        item.setText(entry.text);
        items.append(item);
    }
    beginResetModel();
    {
        std::lock_guard lock(m_mutex);
        m_items.swap(items);
        m_foreign = parser.foreignBlocks();
        // The cached index pointed into the old list, so the next look-up has to start with a
        // search.
        m_cachedIndex = -1;
    }
    endResetModel();
    m_autosavePath = path;
    qDebug().noquote() << "SubtitleListModel: 加载了" << m_items.size() << "条字幕";
    emit countChanged();
    emit subtitleDataChanged();
    return true;
}

void SubtitleListModel::clear()
{
    beginResetModel();
    {
        std::lock_guard lock(m_mutex);
        m_items.clear();
        m_foreign.clear();
        m_cachedIndex = -1;
    }
    endResetModel();
    emit countChanged();
    emit subtitleDataChanged();
}

bool SubtitleListModel::saveToSrtFile(const QString& path) const
{
    QList<SubtitleEntry> cues;
    QList<SrtForeignBlock> foreign;
    {
        std::lock_guard lock(m_mutex);
        cues.reserve(m_items.size());
        // The cue number is passed as 0, since loading copies only times and text into the items.
        for (const SubtitleItem& item : m_items)
            cues.append(SubtitleEntry{0, item.startTimeMs(), item.endTimeMs(), item.text()});
        foreign = m_foreign;
    }
    if (!SrtWriter::write(path, cues, foreign)) {
        qWarning().noquote() << "SubtitleListModel: 无法创建字幕文件:" << path;
        return false;
    }
    qDebug().noquote() << "SubtitleListModel: 保存了" << cues.size() << "条字幕到" << path;
    return true;
}

QString SubtitleListModel::formatTimecode(qint64 ms)
{
    return SrtWriter::formatTimecode(ms);
}

// Tries the cue found last, then the one after it, which covers steady playback, and only then a
// binary search. The search needs cues sorted by time without overlaps. With cues 0-1000,
// 1000-2500 and 4000-5000, ms = 2500 moves lo to 2, then hi to 1, and returns an empty string. A
// miss leaves the cache alone, so playback leaving that gap at 4000 still finds the third cue as
// the next one.
QString SubtitleListModel::getSubtitleAt(qint64 ms) const
{
    std::lock_guard lock(m_mutex);
    const int count = int(m_items.size());
    if (count == 0)
        return {};
    if (m_cachedIndex >= 0 && m_cachedIndex < count) {
        if (m_items.at(m_cachedIndex).contains(ms))
            return m_items.at(m_cachedIndex).text();
        const int next = m_cachedIndex + 1;
        if (next < count && m_items.at(next).contains(ms)) {
            m_cachedIndex = next;
            return m_items.at(next).text();
        }
    }
    int lo = 0;
    int hi = count - 1;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        const SubtitleItem& item = m_items.at(mid);
        if (ms < item.startTimeMs())
            hi = mid - 1;
        else if (ms >= item.endTimeMs())
            lo = mid + 1;
        else {
            m_cachedIndex = mid;
            return item.text();
        }
    }
    return {};
}
