#include "recording/RecordingBackground.h"

#include "project/BackgroundMetadata.h"
#include "sources/LayerInfo.h"
#include "project/RecordMetadata.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString kPictureColour = QStringLiteral("#1E1E1E");

// Built-in pictures are resources, given as "qrc:/..." or ":/..."; anything else is a file.
// The copy is a new file (an existing one is kept), so it is written without the disk sync
// of a replacing write: that sync can stall for a second on a busy disk, between the start
// of the recording clock and the start of the encoders.
bool copyPicture(QString source, const QString& destination)
{
    if (source.startsWith(QLatin1String("qrc:/")))
        source.remove(0, 3);
    if (!source.startsWith(QLatin1String(":/")))
        return QFile::copy(source, destination);
    QFile resource(source);
    if (!resource.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = resource.readAll();
    QFile copy(destination);
    if (bytes.isEmpty() || !copy.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    if (copy.write(bytes) == bytes.size() && copy.flush())
        return true;
    copy.remove();
    return false;
}

void setPicture(RecordMetadata* project, const LayerInfo& layer, const QString& copy)
{
    BackgroundMetadata background;
    background.type = layer.backgroundType();
    background.builtInImageId = layer.backgroundId();
    background.backgroundImagePath = copy;
    background.backgroundColor = kPictureColour;
    background.colorType = 1;
    project->setBackground(background);
}

} // namespace

void RecordingBackground::apply(const LayerInfo& imageLayer, const QString& assetsDir, RecordMetadata* project)
{
    if (!project)
        return;
    if (imageLayer.backgroundType() == kColourBackground) {
        BackgroundMetadata background;
        background.type = kColourBackground;
        background.backgroundColor = imageLayer.backgroundColor();
        background.colorType = 1;
        project->setBackground(background);
        qDebug() << "[Session] 纯色背景:" << imageLayer.backgroundColor();
        return;
    }
    if (imageLayer.imagePath().isEmpty())
        return;

    const QString destination = QDir(assetsDir).filePath(copyFileName(imageLayer));
    // A copy made before is the layer's picture already: the project still points at it.
    if (QFileInfo(destination).isFile()) {
        setPicture(project, imageLayer, destination);
        qDebug() << "[Session] 背景图已存在:" << destination;
        return;
    }
    if (!copyPicture(imageLayer.imagePath(), destination)) {
        qWarning() << "[Session] 复制图片失败:" << imageLayer.imagePath() << "->" << destination;
        return;
    }
    setPicture(project, imageLayer, destination);
    qDebug() << "[Session] 背景图已复制:" << destination;
}

QString RecordingBackground::copyFileName(const LayerInfo& imageLayer)
{
    return QStringLiteral("%1.%2").arg(imageLayer.fileStem(), QFileInfo(imageLayer.imagePath()).suffix());
}
