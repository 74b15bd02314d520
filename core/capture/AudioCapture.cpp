/*
 * Gives captures their shared state and the answers used unless a subclass overrides them: no
 * per-process capture, input format already established.
 */
#include "capture/AudioCapture.h"

AudioCapture::AudioCapture(QObject* parent, bool enabledRecord)
    : QObject(parent)
    , m_enabledRecord(enabledRecord)
{
}

void AudioCapture::setEnabledRecord(bool enabledRecord)
{
    if (m_enabledRecord == enabledRecord)
        return;
    m_enabledRecord = enabledRecord;
    emit enabledRecordChanged();
}

bool AudioCapture::startWithProcess(uint pid)
{
    Q_UNUSED(pid);
    return false;
}

bool AudioCapture::supportsProcessCapture() const
{
    return false;
}

bool AudioCapture::hasEstablishedInputFormat() const
{
    return true;
}

void AudioCapture::setSoundMissing(bool missing)
{
    // exchange() returns the old state, so of several threads reporting the same change just one
    // emits.
    if (m_soundMissing.exchange(missing) != missing)
        emit soundMissingChanged(missing);
}
