/*
 * Declares a list model that offers tick operations by row, by process id or for the full list,
 * and publishes the result as a count and two id lists. The count is cached and the lists are
 * computed when read, so the change signals tell QML when to read again. Views can also tick a row
 * through setData.
 */
#pragma once

#include "capture/AudioAppInfo.h"
#include "sources/OwnedRecordListModel.h"

#include <QStringList>

// The running applications whose sound can be recorded on its own, any number of them ticked.
// The ticks live in the records; the model follows every change of them, however made.
class AudioAppSourceListModel : public OwnedRecordListModel
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectedCountChanged)
    Q_PROPERTY(QStringList selectedSessionIds READ selectedSessionIds NOTIFY selectedSessionIdsChanged)
    Q_PROPERTY(QList<quint32> selectedProcessIds READ selectedProcessIds NOTIFY selectedProcessIdsChanged)

public:
    // Numbered upwards from Qt::UserRole + 1, clear of Qt's built-in roles; roleNames and
    // recordData must each handle a role added here.
    enum AudioAppSourceRoles {
        SessionIdRole = Qt::UserRole + 1,
        DisplayNameRole,
        ProcessNameRole,
        ProcessIdRole,
        IconPathRole,
        IsSelectedRole,
    };
    Q_ENUM(AudioAppSourceRoles)

    explicit AudioAppSourceListModel(QObject* parent = nullptr);

    // Takes the record over but leaves it without a Qt parent.
    Q_INVOKABLE bool addApp(AudioAppInfo* app);
    // Returns false when no record has this session id.
    Q_INVOKABLE bool removeApp(const QString& sessionId);
    Q_INVOKABLE void clear();
    Q_INVOKABLE void toggleSelection(int index);
    Q_INVOKABLE void setSelected(int index, bool selected);
    // An unknown process id changes nothing.
    Q_INVOKABLE void setSelectedByProcessId(uint processId, bool selected);
    Q_INVOKABLE void selectAll() { selectEvery(true); }
    Q_INVOKABLE void deselectAll() { selectEvery(false); }

    int selectedCount() const { return m_selectedCount; }
    QStringList selectedSessionIds() const;
    QList<quint32> selectedProcessIds() const;

    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void selectedCountChanged();
    void selectedSessionIdsChanged();
    void selectedProcessIdsChanged();
    // Sent last, after the three property signals.
    void selectionChanged();

protected:
    QVariant recordData(int row, int role) const override;
    // The process id, which setSelectedByProcessId looks rows up by; removeApp goes by session id
    // instead.
    QVariant keyOf(const QObject* record) const override;

private:
    AudioAppInfo* appAt(int row) const { return recordAt<AudioAppInfo>(row); }
    void onAppSelectionChanged(const AudioAppInfo* app);
    void announceSelectedRows(int first, int last);
    void updateSelectedCount();
    void announceSelection();
    void selectEvery(bool selected);

    // The last announced count; updateSelectedCount compares against it to decide whether to
    // signal.
    int m_selectedCount = 0;
};
