#pragma once

#include <QObject>
#include <QPixmap>

// A captured screen picture handed to QML. Always made without a parent, so that the QML
// engine that receives it owns and collects it.
class CPixmapItem : public QObject
{
    Q_OBJECT

public:
    explicit CPixmapItem(QObject* parent = nullptr);

    const QPixmap& pixmap() const { return m_pixmap; }
    void setPixmap(const QPixmap& pixmap) { m_pixmap = pixmap; }

    Q_INVOKABLE int width() const { return m_pixmap.width(); }
    Q_INVOKABLE int height() const { return m_pixmap.height(); }

private:
    QPixmap m_pixmap;
};
