/*
 * Declares a zoom on the recording's timeline as a QObject with copy operations, so that it can
 * serve QML through properties and also be held by value in a list.
 */
#pragma once

#include <QJsonObject>
#include <QObject>

// A stretch of the recording shown enlarged. startMs >= 0 with endMs < 0 is an event still
// open while recording; -1 means not set.
class ZoomEvent : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString id READ id WRITE setId)
    Q_PROPERTY(qlonglong startMs READ startMs WRITE setStartMs NOTIFY startMsChanged)
    Q_PROPERTY(qlonglong endMs READ endMs WRITE setEndMs NOTIFY endMsChanged)
    Q_PROPERTY(double zooms READ zooms WRITE setZooms NOTIFY zoomsChanged)
    Q_PROPERTY(bool isActive READ isActive WRITE setIsActive NOTIFY isActiveChanged)

public:
    // A new unique id "zoom_<timestamp>_<5 digits>".
    ZoomEvent();
    // Takes the id as given, even an empty one; the times stay at -1 until set.
    explicit ZoomEvent(const QString& id, QObject* parent = nullptr);
    ZoomEvent(const ZoomEvent& other);
    ZoomEvent& operator=(const ZoomEvent& other);

    QString id() const { return m_id; }
    qint64 startMs() const { return m_startMs; }
    qint64 endMs() const { return m_endMs; }
    double zooms() const { return m_zooms; }
    bool isActive() const { return m_isActive; }
    // Sends no signal, as the id property has none. Rows are found by id, so changing it on a
    // listed event changes which removal call finds it.
    void setId(const QString& id) { m_id = id; }
    void setStartMs(qint64 ms);
    void setEndMs(qint64 ms);
    void setZooms(double zooms);
    void setIsActive(bool active);

    QJsonObject toJson() const;
    static ZoomEvent fromJson(const QJsonObject& json);

signals:
    void startMsChanged();
    void endMsChanged();
    void zoomsChanged();
    void isActiveChanged();

private:
    QString m_id;
    qint64 m_startMs = -1;
    qint64 m_endMs = -1;
    double m_zooms = 0.0;
    bool m_isActive = true;
};

// Lets the event travel in a QVariant. This needs the public default and copy constructors, and a
// default-made value gets a generated id.
Q_DECLARE_METATYPE(ZoomEvent)
