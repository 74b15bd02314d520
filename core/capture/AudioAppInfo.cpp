/*
 * Holds the fixed details of one application and a selection flag, whose setter signals real
 * changes only.
 */
#include "capture/AudioAppInfo.h"

AudioAppInfo::AudioAppInfo(QObject* parent)
    : QObject(parent)
{
}

AudioAppInfo::AudioAppInfo(uint processId, const QString& displayName, const QString& processName,
                           const QString& iconPath, QObject* parent)
    : QObject(parent)
    , m_sessionId(QString::number(processId))
    , m_displayName(displayName)
    , m_processName(processName)
    , m_processId(processId)
    , m_iconPath(iconPath)
{
}

void AudioAppInfo::setIsSelected(bool isSelected)
{
    // An unchanged value emits nothing, so bindings in both directions do not loop.
    if (m_isSelected == isSelected)
        return;
    m_isSelected = isSelected;
    emit isSelectedChanged();
}
