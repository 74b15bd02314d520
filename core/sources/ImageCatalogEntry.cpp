/*
 * Stores the two picture paths, signalling only real changes, and derives a missing id from the
 * first non-empty image path.
 */
#include "sources/ImageCatalogEntry.h"

ImageCatalogEntry::ImageCatalogEntry(QObject* parent)
    : CatalogEntry(parent)
{
}

void ImageCatalogEntry::setImagePath(const QString& imagePath)
{
    if (m_imagePath == imagePath)
        return;
    m_imagePath = imagePath;
    // Done before imagePathChanged, so its listeners can already read the id. Later paths leave an
    // existing id alone.
    if (id().isEmpty() && !imagePath.isEmpty())
        setId(generateId(imagePath));
    emit imagePathChanged();
}

void ImageCatalogEntry::setThumbnailUrl(const QString& thumbnailUrl)
{
    if (m_thumbnailUrl == thumbnailUrl)
        return;
    m_thumbnailUrl = thumbnailUrl;
    emit thumbnailUrlChanged();
}
