/*
 * Stores a colour and its type, signalling when a value differs; neither setter recomputes the
 * entry's id.
 */
#include "sources/BackgroundColorInfo.h"

BackgroundColorInfo::BackgroundColorInfo(QObject* parent)
    : CatalogEntry(parent)
{
}

void BackgroundColorInfo::setColor(const QString& color)
{
    if (m_color == color)
        return;
    m_color = color;
    emit colorChanged();
}

void BackgroundColorInfo::setType(int type)
{
    if (m_type == type)
        return;
    m_type = type;
    emit typeChanged();
}

// "#fff" as a preset hashes "#fff2", as a custom colour "#fff1".
QString BackgroundColorInfo::generateId(const QString& color, BackgroundColorType type)
{
    return md5Hex(color + QString::number(int(type)));
}
