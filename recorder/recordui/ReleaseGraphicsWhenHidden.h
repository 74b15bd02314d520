#pragma once

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class QQuickWindow;

// Placed inside a window that is shown only now and then (the recording bar, the border around
// the recorded area), lets that window give up its graphics while hidden: its scene graph and
// graphics context, and with them its share of the renderer's memory, go when it hides and are
// made again when it shows. Between recordings those windows then hold nothing.
class ReleaseGraphicsWhenHidden : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit ReleaseGraphicsWhenHidden(QQuickItem* parent = nullptr);

private:
    static void release(QQuickWindow* window);
};
