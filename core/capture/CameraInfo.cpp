/*
 * Stores what is known about one camera and judges by a word list whether a name belongs to a
 * software camera. Each setter compares first and emits its signal only after the new value is
 * stored, so listeners read the new value and setting the same one again is silent.
 */
#include "capture/CameraInfo.h"

#include <QStringList>

namespace {

// Entries must be lowercase, because they are compared with a lowercased name. The list is built
// once, at the first call.
const QStringList& virtualCameraWords()
{
    static const QStringList words = {
        QStringLiteral("obs"),        QStringLiteral("virtual"),      QStringLiteral("manycam"),
        QStringLiteral("xsplit"),     QStringLiteral("snap camera"),  QStringLiteral("ndi"),
        QStringLiteral("droidcam"),   QStringLiteral("iriun"),        QStringLiteral("epoccam"),
        QStringLiteral("camo"),       QStringLiteral("mmhmm"),        QStringLiteral("streamlabs"),
        QStringLiteral("prism"),      QStringLiteral("vcam"),         QStringLiteral("newtek"),
        QStringLiteral("avatarify"),  QStringLiteral("chromacam"),    QStringLiteral("splitcam"),
        QStringLiteral("e2esoft"),    QStringLiteral("youcam"),       QStringLiteral("webcamoid"),
        QStringLiteral("logi capture"), QStringLiteral("nvidia broadcast"),
    };
    return words;
}

} // namespace

CameraInfo::CameraInfo(QObject* parent)
    : QObject(parent)
{
}

void CameraInfo::setDeviceId(const QString& deviceId)
{
    if (m_deviceId == deviceId)
        return;
    m_deviceId = deviceId;
    emit deviceIdChanged();
}

void CameraInfo::setDisplayName(const QString& displayName)
{
    if (m_displayName == displayName)
        return;
    m_displayName = displayName;
    emit displayNameChanged();
}

void CameraInfo::setIndex(int index)
{
    if (m_index == index)
        return;
    m_index = index;
    emit indexChanged();
}

void CameraInfo::setIsVirtual(bool isVirtual)
{
    if (m_isVirtual == isVirtual)
        return;
    m_isVirtual = isVirtual;
    emit isVirtualChanged();
}

void CameraInfo::setIsBuiltin(bool isBuiltin)
{
    if (m_isBuiltin == isBuiltin)
        return;
    m_isBuiltin = isBuiltin;
    emit isBuiltinChanged();
}

bool CameraInfo::detectVirtualCamera(const QString& name)
{
    const QString lower = name.toLower();
    for (const QString& word : virtualCameraWords()) {
        // A word matches anywhere in the name, inside longer words too, so a short entry catches
        // more names. "OBS Virtual Camera" already matches at the first word.
        if (lower.contains(word))
            return true;
    }
    return false;
}
