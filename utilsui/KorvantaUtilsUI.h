#pragma once

#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// Placeholder item of the module: a red square, 100 by 100 pixels.
class KorvantaUtilsUI : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
public:
    explicit KorvantaUtilsUI(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;
};
