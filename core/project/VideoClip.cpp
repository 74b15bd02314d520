/*
 * Holds one slice's id, times and speed, announces changes and converts the slice to and from
 * JSON. The setters go through assignProperty with the matching signal, while copying and loading
 * write the fields directly.
 */
#include "project/VideoClip.h"

#include "project/JsonRead.h"
#include "project/PropertyAssign.h"

#include <QDebug>

#include <cmath>

VideoClip::VideoClip(const QString& id, QObject* parent)
    : QObject(parent)
    , m_id(id)
{
}

// QObject cannot be copied, so the copy starts as a new object without a parent or the source's
// signal connections.
VideoClip::VideoClip(const VideoClip& other)
    : QObject(nullptr)
{
    copyFrom(other);
}

VideoClip& VideoClip::operator=(const VideoClip& other)
{
    if (this == &other)
        return *this;
    // The fields are all copied before the first signal, so a slot that reads the others sees the
    // new slice whole.
    copyFrom(other);
    emit startMsChanged();
    emit endMsChanged();
    emit speedChanged();
    return *this;
}

void VideoClip::copyFrom(const VideoClip& other)
{
    m_id = other.m_id;
    m_startMs = other.m_startMs;
    m_endMs = other.m_endMs;
    m_speed = other.m_speed;
}

void VideoClip::setStartMs(qint64 ms)
{
    assignProperty(this, m_startMs, ms, &VideoClip::startMsChanged);
}

void VideoClip::setEndMs(qint64 ms)
{
    assignProperty(this, m_endMs, ms, &VideoClip::endMsChanged);
}

void VideoClip::setSpeed(double speed)
{
    assignProperty(this, m_speed, speed, &VideoClip::speedChanged);
}

QJsonObject VideoClip::toJson() const
{
    return {{QStringLiteral("id"), m_id},
            {QStringLiteral("startMs"), m_startMs},
            {QStringLiteral("endMs"), m_endMs},
            {QStringLiteral("speed"), m_speed}};
}

VideoClip VideoClip::fromJson(const QJsonObject& json)
{
    VideoClip clip(JsonRead::string(json, QStringLiteral("id")));
    // The label passed here carries the id, so the id must be read first.
    JsonRead::timeSpan(json, QStringLiteral("startMs"), QStringLiteral("endMs"),
                       QStringLiteral("slice ") + clip.m_id, &clip.m_startMs, &clip.m_endMs);
    clip.m_speed = JsonRead::number(json, QStringLiteral("speed"), 1.0);
    // Playback time is divided by the speed.
    if (!std::isfinite(clip.m_speed) || clip.m_speed <= 0) {
        qWarning() << "工程文件中的片段速度无效，已改用 1.0:" << clip.m_id << clip.m_speed;
        clip.m_speed = 1.0;
    }
    return clip;
}
