/*
 * Implements the setters of a frame's description and registers the FrameData pointer type with
 * Qt. Each setter compares, stores and then emits, so a receiver reads the new value and setting
 * an equal one emits nothing.
 */
#include "capture/FrameData.h"

namespace {
// Runs during static initialisation; the registered name lets queued connections carry the pointer
// as an argument.
const int kFrameDataPointerMetaType = qRegisterMetaType<FrameData*>("FrameData*");
}

FrameData::FrameData(QObject* parent)
    : QObject(parent)
{
    // Only marks the constant as used; the registration does not depend on a frame being made.
    Q_UNUSED(kFrameDataPointerMetaType);
}

void FrameData::setSize(const QSize& size)
{
    if (m_size == size)
        return;
    m_size = size;
    emit sizeChanged();
}

void FrameData::setGeometry(const QRect& geometry)
{
    if (m_geometry == geometry)
        return;
    m_geometry = geometry;
    emit geometryChanged();
}

void FrameData::setTimestampMs(qint64 timestampMs)
{
    if (m_timestampMs == timestampMs)
        return;
    m_timestampMs = timestampMs;
    emit timestampMsChanged();
}

void FrameData::setSourceType(SourceType sourceType)
{
    if (m_sourceType == sourceType)
        return;
    m_sourceType = sourceType;
    emit sourceTypeChanged();
}

void FrameData::setLayerId(const QString& layerId)
{
    if (m_layerId == layerId)
        return;
    m_layerId = layerId;
    emit layerIdChanged();
}

void FrameData::setTextureFormat(TextureFormat textureFormat)
{
    if (m_textureFormat == textureFormat)
        return;
    m_textureFormat = textureFormat;
    emit textureFormatChanged();
}
