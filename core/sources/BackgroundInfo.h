#pragma once

#include "sources/ImageCatalogEntry.h"

// A background picture of the background catalog.
class BackgroundInfo : public ImageCatalogEntry
{
    Q_OBJECT
    Q_PROPERTY(int index READ index WRITE setIndex NOTIFY indexChanged)

public:
    explicit BackgroundInfo(QObject* parent = nullptr);

    // The catalog's own number for the picture; removal goes by it, not by row.
    int index() const { return m_index; }
    void setIndex(int index);

signals:
    void indexChanged();

private:
    int m_index = 0;
};
