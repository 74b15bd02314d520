/*
 * Ignores the given parent, so passing one never ties lifetimes together.
 */
#include "CPixmapItem.h"

CPixmapItem::CPixmapItem(QObject* /*parent*/)
    : QObject(nullptr)
{
}
