#pragma once

#include "timeline/TimelineTrack.h"

#include <QAbstractListModel>
#include <QList>
#include <QPointer>

// The elements of one track that lie in or near the timeline's view, for its element views: a
// long timeline keeps views only for what can be seen. Each row reads and writes the track
// model's roles through and adds "sourceRow", the element's row in the track. A row follows its
// element by id, so a view stays with its element while rows shift. When the range moves, the
// rows of elements that left it are handed to elements that entered it, so a scroll or a zoom
// step reuses views instead of making new ones; rows are therefore in no particular order.
class TimelineVisibleElements : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(TimelineTrack* track READ track WRITE setTrack NOTIFY trackChanged)
    // The range in timeline ms whose elements have rows.
    Q_PROPERTY(double fromMs READ fromMs WRITE setFromMs NOTIFY rangeChanged)
    Q_PROPERTY(double toMs READ toMs WRITE setToMs NOTIFY rangeChanged)
    // An element kept wherever it lies: the checked one, whose model object the right panel holds.
    Q_PROPERTY(QString keepElementId READ keepElementId WRITE setKeepElementId NOTIFY keepElementIdChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // True while rows are handed to other elements: their views jump to their new elements.
    Q_PROPERTY(bool handingOver READ handingOver NOTIFY handingOverChanged)

public:
    explicit TimelineVisibleElements(QObject* parent = nullptr);

    TimelineTrack* track() const { return m_track; }
    void setTrack(TimelineTrack* track);
    double fromMs() const { return m_fromMs; }
    void setFromMs(double ms);
    double toMs() const { return m_toMs; }
    void setToMs(double ms);
    QString keepElementId() const { return m_keepElementId; }
    void setKeepElementId(const QString& id);
    int count() const { return int(m_rows.size()); }
    bool handingOver() const { return m_handingOver; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void trackChanged();
    void rangeChanged();
    void keepElementIdChanged();
    void countChanged();
    void handingOverChanged();

private:
    struct Row
    {
        QString elementId;
        int sourceRow = -1;
    };

    void attachModel();
    QList<Row> wantedRows() const;
    // A scroll or zoom step moves both ends of the range, often more than once in one turn of
    // the event loop: the rows follow once, when control returns to it.
    void scheduleSync();
    // Brings the rows to what the track and the range call for with the fewest row changes.
    // Only a change of the track can take elements out of it; a moved range cannot.
    void sync(bool trackChanged);
    void emitChangedRuns(QList<int> rows, const QList<int>& roles);
    void forwardDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles);

    QPointer<TimelineTrack> m_track;
    QPointer<ClipListModel> m_model;
    double m_fromMs = 0;
    double m_toMs = 0;
    QString m_keepElementId;
    QList<Row> m_rows;
    bool m_syncScheduled = false;
    bool m_handingOver = false;
    QList<QMetaObject::Connection> m_connections;
};
