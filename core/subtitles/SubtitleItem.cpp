/*
 * Lets a cue be copied by value although it is a QObject.
 */
#include "subtitles/SubtitleItem.h"

SubtitleItem::SubtitleItem(QObject* parent)
    : QObject(parent)
{
}

// QObject cannot be copied, so only the parent, times and text carry over, not connections.
SubtitleItem::SubtitleItem(const SubtitleItem& other)
    : QObject(other.parent())
    , m_startTimeMs(other.m_startTimeMs)
    , m_endTimeMs(other.m_endTimeMs)
    , m_text(other.m_text)
{
}

// Signals even for equal text; the parent stays.
SubtitleItem& SubtitleItem::operator=(const SubtitleItem& other)
{
    if (this == &other)
        return *this;
    m_startTimeMs = other.m_startTimeMs;
    m_endTimeMs = other.m_endTimeMs;
    m_text = other.m_text;
    emit textChanged();
    return *this;
}

void SubtitleItem::setText(const QString& text)
{
    if (m_text == text)
        return;
    m_text = text;
    emit textChanged();
}
