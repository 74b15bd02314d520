/*
 * Paints a filled red square at fixed coordinates, whatever size the item has.
 */
#include "KorvantaUtilsUI.h"

#include <QPainter>
#include <QPen>

KorvantaUtilsUI::KorvantaUtilsUI(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
}

void KorvantaUtilsUI::paint(QPainter* painter)
{
    painter->setPen(QPen(Qt::red, 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter->setBrush(Qt::red);
    painter->drawRect(0, 0, 100, 100);
}
