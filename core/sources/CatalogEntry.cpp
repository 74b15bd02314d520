/*
 * Holds the id and selection flag of a catalog entry and signals each when its value changes.
 */
#include "sources/CatalogEntry.h"

#include <QCryptographicHash>

CatalogEntry::CatalogEntry(QObject* parent)
    : QObject(parent)
{
}

void CatalogEntry::setId(const QString& id)
{
    if (m_id == id)
        return;
    m_id = id;
    emit idChanged();
}

void CatalogEntry::setIsSelected(bool isSelected)
{
    if (m_isSelected == isSelected)
        return;
    m_isSelected = isSelected;
    emit isSelectedChanged();
}

// The 16-byte digest of the UTF-8 text becomes 32 lower-case hex digits.
QString CatalogEntry::md5Hex(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}
