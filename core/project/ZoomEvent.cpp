#include "ZoomEvent.h"

#include "JsonRead.h"
#include "StringUtils.h"

ZoomEvent::ZoomEvent()
    : ZoomEvent(StringUtils::generateUniqueName(QStringLiteral("zoom"), 5))
{
}

ZoomEvent::ZoomEvent(const QString& id, QObject* parent)
    : QObject(parent)
    , m_id(id)
{
}

ZoomEvent::ZoomEvent(const ZoomEvent& other)
    : QObject(nullptr)
    , m_id(other.m_id)
    , m_startMs(other.m_startMs)
    , m_endMs(other.m_endMs)
    , m_zooms(other.m_zooms)
    , m_isActive(other.m_isActive)
{
}

ZoomEvent& ZoomEvent::operator=(const ZoomEvent& other)
{
    if (this != &other) {
        m_id = other.m_id;
        m_startMs = other.m_startMs;
        m_endMs = other.m_endMs;
        m_zooms = other.m_zooms;
        m_isActive = other.m_isActive;
    }
    return *this;
}

void ZoomEvent::setStartMs(qint64 ms)
{
    if (m_startMs == ms)
        return;
    m_startMs = ms;
    emit startMsChanged();
}

void ZoomEvent::setEndMs(qint64 ms)
{
    if (m_endMs == ms)
        return;
    m_endMs = ms;
    emit endMsChanged();
}

void ZoomEvent::setZooms(double zooms)
{
    if (m_zooms == zooms) // NaN always counts as a change
        return;
    m_zooms = zooms;
    emit zoomsChanged();
}

void ZoomEvent::setIsActive(bool active)
{
    if (m_isActive == active)
        return;
    m_isActive = active;
    emit isActiveChanged();
}

QJsonObject ZoomEvent::toJson() const
{
    return {{QStringLiteral("id"), m_id},
            {QStringLiteral("zoom"), m_zooms},
            {QStringLiteral("startTime"), m_startMs},
            {QStringLiteral("endTime"), m_endMs},
            {QStringLiteral("isActive"), m_isActive}};
}

ZoomEvent ZoomEvent::fromJson(const QJsonObject& json)
{
    ZoomEvent event(JsonRead::string(json, QStringLiteral("id")));
    event.m_zooms = JsonRead::number(json, QStringLiteral("zoom"), 0.0);
    JsonRead::timeSpan(json, QStringLiteral("startTime"), QStringLiteral("endTime"),
                       QStringLiteral("zoom ") + event.m_id, &event.m_startMs, &event.m_endMs);
    event.m_isActive = JsonRead::boolean(json, QStringLiteral("isActive"), true);
    return event;
}
