#pragma once

#include "sources/ImageCatalogEntry.h"

// A cursor image set of the cursor catalog; the editor uses the set's folder name as its id.
class CursorInfo : public ImageCatalogEntry
{
    Q_OBJECT

public:
    explicit CursorInfo(QObject* parent = nullptr);
};
