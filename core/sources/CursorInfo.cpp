/*
 * Passes the parent on; id, pictures and selection flag are inherited.
 */
#include "sources/CursorInfo.h"

CursorInfo::CursorInfo(QObject* parent)
    : ImageCatalogEntry(parent)
{
}
