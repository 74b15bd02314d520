/*
 * Holds one zoom's id, times, factor and active state, and converts it to and from JSON. The
 * setters go through assignProperty with the matching signal; copying, assigning and loading set
 * the fields without one.
 */
#include "project/ZoomEvent.h"

#include "project/JsonRead.h"
#include "project/PropertyAssign.h"
#include "project/StringUtils.h"

// Delegates so that only an event made without an id gets a generated one.
ZoomEvent::ZoomEvent()
    : ZoomEvent(StringUtils::generateUniqueName(QStringLiteral("zoom"), 5))
{
}

ZoomEvent::ZoomEvent(const QString& id, QObject* parent)
    : QObject(parent)
    , m_id(id)
{
}

// The copy keeps the id, so it stands for the same event, but it has no parent and no signal
// connections.
ZoomEvent::ZoomEvent(const ZoomEvent& other)
    : QObject(nullptr)
    , m_id(other.m_id)
    , m_startMs(other.m_startMs)
    , m_endMs(other.m_endMs)
    , m_zooms(other.m_zooms)
    , m_isActive(other.m_isActive)
{
}

// No change signals are sent, so bindings on the target are not told of the new values.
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
    assignProperty(this, m_startMs, ms, &ZoomEvent::startMsChanged);
}

void ZoomEvent::setEndMs(qint64 ms)
{
    assignProperty(this, m_endMs, ms, &ZoomEvent::endMsChanged);
}

void ZoomEvent::setZooms(double zooms)
{
    assignProperty(this, m_zooms, zooms, &ZoomEvent::zoomsChanged);
}

void ZoomEvent::setIsActive(bool active)
{
    assignProperty(this, m_isActive, active, &ZoomEvent::isActiveChanged);
}

QJsonObject ZoomEvent::toJson() const
{
    // The file keys are not the model's role names: the factor is "zoom" here and "zooms" in the
    // list.
    return {{QStringLiteral("id"), m_id},
            {QStringLiteral("zoom"), m_zooms},
            {QStringLiteral("startTime"), m_startMs},
            {QStringLiteral("endTime"), m_endMs},
            {QStringLiteral("isActive"), m_isActive}};
}

ZoomEvent ZoomEvent::fromJson(const QJsonObject& json)
{
    // The id constructor is used so that loading does not generate a name.
    ZoomEvent event(JsonRead::string(json, QStringLiteral("id")));
    event.m_zooms = JsonRead::number(json, QStringLiteral("zoom"), 0.0);
    JsonRead::timeSpan(json, QStringLiteral("startTime"), QStringLiteral("endTime"),
                       QStringLiteral("zoom ") + event.m_id, &event.m_startMs, &event.m_endMs);
    event.m_isActive = JsonRead::boolean(json, QStringLiteral("isActive"), true);
    return event;
}
