#pragma once

#include <QImage>
#include <QMap>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>

struct CursorImagePaths;
struct GPUMouseInfo;

// A loaded cursor image set: one straight-alpha ARGB image per cursor kind, the arrow standing
// in for kinds without their own, and where each sprite lands on the canvas.
class CursorImageSet
{
public:
    enum Kind : quint8 {
        Arrow = 0,
        Pointer = 1,
        Text = 2,
        Wait = 3,
        Cross = 4,
        SizeNS = 5,
        SizeWE = 6,
        SizeNWSE = 7,
        SizeNESW = 8,
        SizeAll = 9,
        No = 10,
        OpenHand = 11,
        ClosedHand = 12,
        Help = 13,
        Progress = 14,
    };

    // Loads a set; false (and nothing loaded) when the arrow is missing or unreadable.
    bool load(const CursorImagePaths& paths);
    void clear();
    bool isLoaded() const { return m_loaded; }
    int loadedKinds() const { return int(m_images.size()); }
    const QString& styleId() const { return m_styleId; }

    // The image that draws kind: its own, else the arrow; null when neither exists.
    const QImage* imageFor(quint8 kind) const;
    // The sprite's rectangle on the canvas (fractions) for an output of outputSize pixels.
    QRectF spriteRect(const GPUMouseInfo& mouse, float baseScale, const QSize& outputSize) const;
    // The hot spot as a fraction of the sprite's size.
    QPointF hotSpot(quint8 kind) const;

private:
    bool loadKind(quint8 kind, const QString& path);

    QMap<quint8, QImage> m_images;
    QString m_styleId;
    bool m_loaded = false;
};
