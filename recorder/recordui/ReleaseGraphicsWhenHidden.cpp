/*
 * Turns off persistent graphics and scene graph for each window the item enters; a null window,
 * sent on leaving, is ignored.
 */
#include "ReleaseGraphicsWhenHidden.h"

#include <QQuickWindow>

ReleaseGraphicsWhenHidden::ReleaseGraphicsWhenHidden(QQuickItem* parent)
    : QQuickItem(parent)
{
    connect(this, &QQuickItem::windowChanged, this, &ReleaseGraphicsWhenHidden::release);
}

void ReleaseGraphicsWhenHidden::release(QQuickWindow* window)
{
    if (!window)
        return;
    window->setPersistentGraphics(false);
    window->setPersistentSceneGraph(false);
}
