#pragma once

#include "project/ClipListModel.h"

#include <QList>

#include <algorithm>

// The row handling that the timeline lists share; each list supplies its element type, its
// roles and what its own roles and map keys do to an element. Elements are held by value.
// Every list starts with the same three roles: the id and the two times.
template<typename Clip>
class TypedClipListModel : public ClipListModel
{
public:
    enum CommonRoles {
        IdRole = Qt::UserRole + 1,
        StartRole,
        EndRole,
    };

    using ClipListModel::ClipListModel;

    int count() const { return int(m_clips.size()); }
    QList<Clip>& clips() { return m_clips; }
    const QList<Clip>& clips() const { return m_clips; }

    // Replaces the whole list, as when a project file is read.
    void resetClips(const QList<Clip>& clips)
    {
        beginResetModel();
        m_clips = clips;
        endResetModel();
        notifyCountChanged();
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : count();
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!contains(index))
            return {};
        return value(m_clips.at(index.row()), role);
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (!contains(index) || !applyRole(index.row(), role, value))
            return false;
        emit dataChanged(index, index, {role});
        return true;
    }

    QVariantMap get(int index) const override
    {
        QVariantMap map;
        if (index < 0 || index >= count())
            return map;
        const QHash<int, QByteArray> names = roleNames();
        for (auto it = names.cbegin(); it != names.cend(); ++it)
            map.insert(QString::fromUtf8(it.value()), value(m_clips.at(index), it.key()));
        return map;
    }

    void setProperty(int index, const QString& property, const QVariant& value) override
    {
        if (index < 0 || index >= count())
            return;
        const int role = roleNames().key(property.toUtf8(), -1);
        if (role >= 0)
            applyRole(index, role, value);
        // Views refresh the row whatever the key was.
        const QModelIndex i = this->index(index, 0);
        emit dataChanged(i, i, {});
    }

    void insert(int index, const QVariantMap& item) override
    {
        if (index < 0 || index > count())
            return;
        beginInsertRows(QModelIndex(), index, index);
        Clip clip(item.value(QStringLiteral("elementId")).toString());
        if (item.contains(QStringLiteral("startTime")))
            clip.setStartMs(item.value(QStringLiteral("startTime")).toLongLong());
        if (item.contains(QStringLiteral("endTime")))
            clip.setEndMs(item.value(QStringLiteral("endTime")).toLongLong());
        fillFromMap(clip, item);
        m_clips.insert(index, clip);
        endInsertRows();
        notifyCountChanged();
    }

    void remove(int index, int count = 1) override
    {
        if (index < 0 || index >= this->count() || count <= 0)
            return;
        const int last = int(std::min<qint64>(qint64(index) + count - 1, this->count() - 1));
        beginRemoveRows(QModelIndex(), index, last);
        m_clips.remove(index, last - index + 1);
        endRemoveRows();
        notifyCountChanged();
    }

protected:
    // The value of one of the list's own roles; an invalid variant for a role it lacks.
    virtual QVariant ownRoleValue(const Clip& clip, int role) const = 0;
    // Applies one of the list's own roles to the element at a row; false for a role it lacks.
    virtual bool applyOwnRole(int row, int role, const QVariant& value) = 0;
    // Fills a new element from an inserted map's other keys; id and times are set already.
    virtual void fillFromMap(Clip& clip, const QVariantMap& item) const = 0;
    virtual void notifyCountChanged() = 0;

    void append(const Clip& clip)
    {
        beginInsertRows(QModelIndex(), count(), count());
        m_clips.append(clip);
        endInsertRows();
        notifyCountChanged();
    }

    void removeById(const QString& id)
    {
        const auto it = std::find_if(m_clips.cbegin(), m_clips.cend(),
                                     [&id](const Clip& clip) { return clip.id() == id; });
        if (it != m_clips.cend())
            remove(int(it - m_clips.cbegin()), 1);
    }

    void removeAll()
    {
        if (m_clips.isEmpty())
            return;
        remove(0, count());
    }

private:
    QVariant value(const Clip& clip, int role) const
    {
        switch (role) {
        case IdRole:
            return clip.id();
        case StartRole:
            return qlonglong(clip.startMs());
        case EndRole:
            return qlonglong(clip.endMs());
        default:
            return ownRoleValue(clip, role);
        }
    }

    // The id is fixed by QML's undo steps, which find rows by it, so it cannot be set.
    bool applyRole(int row, int role, const QVariant& value)
    {
        switch (role) {
        case IdRole:
            return false;
        case StartRole:
            m_clips[row].setStartMs(value.toLongLong());
            return true;
        case EndRole:
            m_clips[row].setEndMs(value.toLongLong());
            return true;
        default:
            return applyOwnRole(row, role, value);
        }
    }

    bool contains(const QModelIndex& index) const
    {
        return index.isValid() && index.row() >= 0 && index.row() < count();
    }

    QList<Clip> m_clips;
};
