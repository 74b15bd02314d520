#pragma once

#include "sources/CatalogEntry.h"

// A catalog row that shows a picture; its id follows from the image path unless set first.
class ImageCatalogEntry : public CatalogEntry
{
    Q_OBJECT
    Q_PROPERTY(QString imagePath READ imagePath WRITE setImagePath NOTIFY imagePathChanged)
    Q_PROPERTY(QString thumbnailUrl READ thumbnailUrl WRITE setThumbnailUrl NOTIFY thumbnailUrlChanged)

public:
    explicit ImageCatalogEntry(QObject* parent = nullptr);

    QString imagePath() const { return m_imagePath; }
    // Also gives an entry without id the digest of the new path as its id.
    void setImagePath(const QString& imagePath);
    QString thumbnailUrl() const { return m_thumbnailUrl; }
    void setThumbnailUrl(const QString& thumbnailUrl);

    static QString generateId(const QString& imagePath) { return md5Hex(imagePath); }

signals:
    void imagePathChanged();
    void thumbnailUrlChanged();

private:
    QString m_imagePath;
    QString m_thumbnailUrl;
};
