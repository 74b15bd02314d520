#pragma once

#include <QJsonObject>
#include <QObject>

// A slice of the recording kept in the edit, played at its own speed.
class VideoClip : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString id READ id CONSTANT)
    Q_PROPERTY(qlonglong startMs READ startMs NOTIFY startMsChanged)
    Q_PROPERTY(qlonglong endMs READ endMs NOTIFY endMsChanged)
    Q_PROPERTY(double speed READ speed NOTIFY speedChanged)

public:
    explicit VideoClip(const QString& id = QString(), QObject* parent = nullptr);
    VideoClip(const VideoClip& other);
    // Copies the fields, then announces all three as changed.
    VideoClip& operator=(const VideoClip& other);
    // Copies the fields silently.
    void copyFrom(const VideoClip& other);

    QString id() const { return m_id; }
    qint64 startMs() const { return m_startMs; }
    qint64 endMs() const { return m_endMs; }
    double speed() const { return m_speed; }
    void setStartMs(qint64 ms);
    void setEndMs(qint64 ms);
    void setSpeed(double speed);

    QJsonObject toJson() const;
    static VideoClip fromJson(const QJsonObject& json);

signals:
    void startMsChanged();
    void endMsChanged();
    void speedChanged();

private:
    QString m_id;
    qint64 m_startMs = 0;
    qint64 m_endMs = 0;
    double m_speed = 1.0;
};

Q_DECLARE_METATYPE(VideoClip)
