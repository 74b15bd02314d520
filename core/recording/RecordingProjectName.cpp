/*
 * Goes through the layer rows in order and names the project after the first screen layer, whose
 * capture mode picks the wording. Without a layer list or a screen layer the name falls back to
 * the plain one.
 */
#include "recording/RecordingProjectName.h"

#include "recording/InitialLayerSnapshots.h"
#include "sources/LayerListModel.h"

#include <QDebug>

QString RecordingProjectName::make(const LayerListModel* layers, const QDateTime& startTime)
{
    qDebug() << "[Session::start] [5/10] 开始生成工程名, m_layerListModel=" << layers;
    const QString time = startTime.toString(QStringLiteral("yyyy-MM-dd-HH-mm-ss"));
    QString name;
    if (layers) {
        const QList<LayerInfo*> rows = layers->layers();
        qDebug() << "[Session::start]   图层数量:" << rows.size();
        for (int row = 0; row < rows.size(); ++row) {
            const LayerInfo* layer = rows.at(row);
            qDebug() << "[Session::start]   图层[" << row << "]:" << (layer ? "valid" : "null");
            if (!layer)
                continue;
            qDebug() << "[Session::start]   图层[" << row << "] layerType=" << layer->layerType();
            if (layer->layerType() != LayerType_Screen)
                continue;
            qDebug() << "[Session::start]   Screen图层: sourceRegion=" << layer->sourceRegion()
                     << ", windowName=" << layer->windowName();
            switch (InitialLayerSnapshots::screenCaptureMode(*layer)) {
            case 0:
                name = QStringLiteral("Full Screen %1").arg(time);
                break;
            case 2:
                name = QStringLiteral("Window %1 %2").arg(layer->windowName(), time);
                break;
            default:
                name = QStringLiteral("Custom %1").arg(time);
                break;
            }
            // The breaks above leave only the switch; this one leaves the loop, so a second screen
            // layer cannot replace the name.
            break;
        }
    }
    // Still empty only when no screen layer was found, since each case above gives a text that is
    // never empty.
    if (name.isEmpty())
        name = QStringLiteral("Recording %1").arg(time);
    qDebug() << "[Session::start] [5/10] 工程名生成完毕:" << name;
    return name;
}
