#pragma once

#include "ClipListModel.h"

#include <QList>

#include <algorithm>

// The row handling that the timeline lists share; each list supplies its element type, its
// roles and what a role or a map key does to an element. Elements are held by value.
template<typename Clip>
class TypedClipListModel : public ClipListModel
{
public:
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
        return roleValue(m_clips.at(index.row()), role);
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
            map.insert(QString::fromUtf8(it.value()), roleValue(m_clips.at(index), it.key()));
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
        m_clips.insert(index, clipFromMap(item));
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
    // The value of a role for one element; an invalid variant for a role the list lacks.
    virtual QVariant roleValue(const Clip& clip, int role) const = 0;
    // Applies a role's value to the element at a row; false for a role that cannot be set.
    virtual bool applyRole(int row, int role, const QVariant& value) = 0;
    virtual Clip clipFromMap(const QVariantMap& item) const = 0;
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
    bool contains(const QModelIndex& index) const
    {
        return index.isValid() && index.row() >= 0 && index.row() < count();
    }

    QList<Clip> m_clips;
};
