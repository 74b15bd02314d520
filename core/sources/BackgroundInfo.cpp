/*
 * Adds a number to an image entry and signals when it changes.
 */
#include "sources/BackgroundInfo.h"

BackgroundInfo::BackgroundInfo(QObject* parent)
    : ImageCatalogEntry(parent)
{
}

void BackgroundInfo::setIndex(int index)
{
    if (m_index == index)
        return;
    m_index = index;
    emit indexChanged();
}
