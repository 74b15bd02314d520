#pragma once

#include "project/ClipListModel.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariantMap>

// One timeline track over its list model: where every element lies on the edited timeline,
// which edits are allowed, and the edits themselves, each applied to the model and recorded
// in the undo history. The track's views only ask it. In ripple mode (slices) elements hold
// recording times and lie end to end at their speed; otherwise they hold timeline times.
// Edits that change the edited timeline are passed on to the tracks named as followers.
class TimelineTrack : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString trackId READ trackId WRITE setTrackId NOTIFY trackIdChanged)
    Q_PROPERTY(ClipListModel* model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(bool rippleMode READ rippleMode WRITE setRippleMode NOTIFY rippleModeChanged)
    Q_PROPERTY(bool canMove READ canMove WRITE setCanMove NOTIFY canMoveChanged)
    Q_PROPERTY(qint64 totalDuration READ totalDuration WRITE setTotalDuration NOTIFY totalDurationChanged)
    Q_PROPERTY(qint64 editedLength READ editedLength WRITE setEditedLength NOTIFY editedLengthChanged)
    Q_PROPERTY(QVariantMap newElementDefaults READ newElementDefaults WRITE setNewElementDefaults NOTIFY newElementDefaultsChanged)
    Q_PROPERTY(QVariantList followers READ followers WRITE setFollowers NOTIFY followersChanged)
    Q_PROPERTY(bool debug READ debug WRITE setDebug NOTIFY debugChanged)
    Q_PROPERTY(int count READ count NOTIFY layoutChanged)
    Q_PROPERTY(int revision READ revision NOTIFY layoutChanged)
    Q_PROPERTY(qint64 lastPreviewEnd READ lastPreviewEnd NOTIFY lastPreviewEndChanged)

public:
    static constexpr qint64 kMinDuration = 200;

    explicit TimelineTrack(QObject* parent = nullptr);

    QString trackId() const { return m_trackId; }
    void setTrackId(const QString& id);
    ClipListModel* model() const { return m_model; }
    void setModel(ClipListModel* model);
    bool rippleMode() const { return m_rippleMode; }
    void setRippleMode(bool ripple);
    bool canMove() const { return m_canMove; }
    void setCanMove(bool canMove);
    qint64 totalDuration() const { return m_totalDuration; }
    void setTotalDuration(qint64 ms);
    // The edited length that elements of a free track must stay within.
    qint64 editedLength() const { return m_editedLength; }
    void setEditedLength(qint64 ms);
    QVariantMap newElementDefaults() const { return m_newElementDefaults; }
    void setNewElementDefaults(const QVariantMap& values);
    // Null entries (hidden tracks) are left out.
    QVariantList followers() const;
    void setFollowers(const QVariantList& followers);
    bool debug() const { return m_debug; }
    void setDebug(bool debug);
    int count() const;
    int revision() const { return m_revision; }
    // The preview end of the last element; the recording's duration without elements.
    qint64 lastPreviewEnd() const;

    // Element data.
    Q_INVOKABLE QVariantMap element(int index) const;
    Q_INVOKABLE QString elementId(int index) const;
    Q_INVOKABLE int indexOf(const QString& elementId) const;
    Q_INVOKABLE qint64 startTime(int index) const;
    Q_INVOKABLE qint64 endTime(int index) const;
    Q_INVOKABLE double speed(int index) const;
    Q_INVOKABLE qint64 previewStart(int index) const;
    Q_INVOKABLE qint64 previewEnd(int index) const;
    Q_INVOKABLE qint64 cropLeftAllTime(int index) const;

    // Questions of the views.
    Q_INVOKABLE bool checkOverlap(int excludeIndex, qint64 startTime, qint64 endTime) const;
    Q_INVOKABLE QVariantMap gapAt(double timeMs) const;
    Q_INVOKABLE bool isOverItem(double timeMs) const;
    Q_INVOKABLE bool canAddAt(double timeMs, qint64 duration) const;
    Q_INVOKABLE bool canCutAt(int index, double previewTime) const;
    Q_INVOKABLE bool canDelete(int index) const;
    // A gesture's provisional range ({start, end} in timeline ms), or an empty map when this
    // step of the gesture is not taken. Offsets are timeline ms from the press.
    Q_INVOKABLE QVariantMap proposeMove(int index, double offset) const;
    Q_INVOKABLE QVariantMap proposeResizeLeft(int index, double offset) const;
    Q_INVOKABLE QVariantMap proposeResizeRight(int index, double offset) const;

    // Edits, each recorded as one undo step.
    Q_INVOKABLE bool moveItem(int index, qint64 newPreviewStart);
    Q_INVOKABLE bool resizeLeft(int index, qint64 delta);
    Q_INVOKABLE bool resizeRight(int index, qint64 delta);
    Q_INVOKABLE bool cutAtPreview(int index, double previewTime);
    Q_INVOKABLE bool cutItemAt(int index, qint64 modelCutTime);
    Q_INVOKABLE bool addItem(qint64 startTime, qint64 duration);
    Q_INVOKABLE bool removeItem(int index);
    Q_INVOKABLE bool setSpeed(int index, double speed);
    Q_INVOKABLE void setAllItemProperty(const QString& propertyName, const QVariant& value);

    // Following the slice track's edits.
    Q_INVOKABLE void applyExternalRippleCrop(qint64 previewTime, qint64 cropTime, bool isCropLeft);
    Q_INVOKABLE void applyExternalSpeed(qint64 previewStartTime, qint64 previewEndTime, double oldSpeed, double newSpeed);
    Q_INVOKABLE QString checkAllOverlaps();

    Q_INVOKABLE QString generateElementId() const;

signals:
    void trackIdChanged();
    void modelChanged();
    void rippleModeChanged();
    void canMoveChanged();
    void totalDurationChanged();
    void editedLengthChanged();
    void newElementDefaultsChanged();
    void followersChanged();
    void debugChanged();
    void layoutChanged();
    void lastPreviewEndChanged();
    void itemAdded(qint64 startTime, qint64 duration, int insertIndex);
    void itemRemoved(int index);
    void overlapDetected(const QString& details);
    void rippleCropChanged(qint64 previewTime, qint64 cropTime, bool isCropLeft);

private:
    struct Span
    {
        qint64 start = 0;
        qint64 end = 0;
    };

    void connectUndoRequests();
    void onMoveRequest(const QString& trackId, const QString& elementId, qlonglong position);
    void onTrimRequest(const QString& trackId, const QString& elementId, qlonglong start, qlonglong end);
    void onAddRequest(const QString& trackId, const QVariantMap& data, int insertIndex);
    void onRemoveRequest(const QString& trackId, const QString& elementId);
    void onSetPropertyRequest(const QString& trackId, const QString& elementId, const QString& name,
                              const QVariant& value);

    void modelTouched();
    // Model signals caused by the track's own multi-row edits are answered once, at the end.
    void beginBatch();
    void endBatch();
    void ensureLayout() const;
    bool validIndex(int index) const { return index >= 0 && index < count(); }
    void setTimes(int index, qint64 start, qint64 end);
    void recordTrim(int index, qint64 oldStart, qint64 oldEnd, qint64 newStart, qint64 newEnd);
    void changeSpeed(int index, double speed);
    void forwardRippleCrop(qint64 previewTime, qint64 cropTime, bool isCropLeft);
    // The lowest preview start and highest preview end an element may reach (-1: no limit).
    qint64 lowestStart(int index, bool forMove) const;
    qint64 highestEnd(int index, bool forMove) const;
    bool overlapsAsPreview(int index, qint64 modelStart, qint64 modelEnd) const;
    void scheduleOverlapCheck();
    void logSnapshot(const QString& action) const;

    QString m_trackId;
    QPointer<ClipListModel> m_model;
    bool m_rippleMode = false;
    bool m_canMove = true;
    qint64 m_totalDuration = 0;
    qint64 m_editedLength = 0;
    QVariantMap m_newElementDefaults;
    QList<QPointer<TimelineTrack>> m_followers;
    bool m_debug = false;
    int m_revision = 0;
    int m_batchDepth = 0;
    bool m_batchTouched = false;
    qint64 m_lastPreviewEnd = 0;
    mutable bool m_layoutDirty = true;
    mutable QList<Span> m_preview;
    QList<QMetaObject::Connection> m_modelConnections;
};
