/*
 * Converts a layer snapshot to a JSON object and back, with the JsonRead helpers handling
 * rectangles and typed values. toJson writes fifteen keys unconditionally and leaves out a region
 * or video size that is not set. fromJson starts from a default snapshot and fills it key by key,
 * so an omitted region or size keeps its default and is omitted again on the next save. The key
 * strings are the contract between the two methods and must stay identical in both.
 */
#include "project/LayerSnapshot.h"

#include "project/JsonRead.h"

#include <QDebug>

QJsonObject LayerSnapshot::toJson() const
{
    QJsonObject json{
        {QStringLiteral("layerId"), layerId},
        {QStringLiteral("layerName"), layerName},
        {QStringLiteral("layerType"), layerType},
        {QStringLiteral("geometry"), JsonRead::toJson(geometry)},
        {QStringLiteral("anchor"), QJsonObject{{QStringLiteral("x"), anchor.x()},
                                               {QStringLiteral("y"), anchor.y()}}},
        {QStringLiteral("rotation"), rotation},
        {QStringLiteral("opacity"), opacity},
        {QStringLiteral("zIndex"), zIndex},
        {QStringLiteral("isVisible"), isVisible},
        {QStringLiteral("cornerRadius"), cornerRadius},
        {QStringLiteral("screenIndex"), screenIndex},
        {QStringLiteral("cameraIndex"), cameraIndex},
        {QStringLiteral("cameraMirror"), cameraMirror},
        {QStringLiteral("screenCaptureMode"), screenCaptureMode},
        {QStringLiteral("cameraPosType"), cameraPosType},
    };
    // A default QRect is invalid, so an unset region leaves no key behind. The key is spelled the
    // same in fromJson, and changing it on one side alone would stop saved regions from loading.
    if (orginSourceRegion.isValid())
        json.insert(QStringLiteral("orginSourceRegion"), JsonRead::toJson(orginSourceRegion));
    if (sourceRegion.isValid())
        json.insert(QStringLiteral("sourceRegion"), JsonRead::toJson(sourceRegion));
    // The unknown size of -1 x -1 is left out, while 0 x 0 passes the test and is written.
    if (videoSize.width() >= 0 && videoSize.height() >= 0)
        json.insert(QStringLiteral("videoSize"),
                    QJsonObject{{QStringLiteral("width"), videoSize.width()},
                                {QStringLiteral("height"), videoSize.height()}});
    return json;
}

LayerSnapshot LayerSnapshot::fromJson(const QJsonObject& json)
{
    using namespace JsonRead;
    LayerSnapshot s;
    s.layerId = string(json, QStringLiteral("layerId"));
    s.layerName = string(json, QStringLiteral("layerName"));
    s.layerType = integer(json, QStringLiteral("layerType"), 0);
    s.geometry = rectF(json.value(QStringLiteral("geometry")));
    // A missing or mistyped anchor becomes an empty object here, so both coordinates are then
    // looked up with the fallback 0.
    const QJsonObject anchor = json.value(QStringLiteral("anchor")).toObject();
    s.anchor = QPointF(number(anchor, QStringLiteral("x"), 0), number(anchor, QStringLiteral("y"), 0));
    s.rotation = number(json, QStringLiteral("rotation"), 0);
    s.opacity = number(json, QStringLiteral("opacity"), 0);
    s.zIndex = integer(json, QStringLiteral("zIndex"), 0);
    s.isVisible = boolean(json, QStringLiteral("isVisible"), false);
    s.cornerRadius = number(json, QStringLiteral("cornerRadius"), 0);
    // The fallback is -1, not 0, because 0 would name a real index.
    s.screenIndex = integer(json, QStringLiteral("screenIndex"), -1);
    s.cameraIndex = integer(json, QStringLiteral("cameraIndex"), -1);
    s.cameraMirror = boolean(json, QStringLiteral("cameraMirror"), false);
    s.screenCaptureMode = integer(json, QStringLiteral("screenCaptureMode"), 0);
    // The presence test keeps the invalid default rectangle when the key is absent, which toJson
    // relies on to omit it again.
    if (json.contains(QStringLiteral("orginSourceRegion"))) {
        s.orginSourceRegion = rect(json.value(QStringLiteral("orginSourceRegion")));
        qDebug() << "[Meta] fromJson orginSourceRegion:" << s.orginSourceRegion;
    }
    if (json.contains(QStringLiteral("sourceRegion"))) {
        s.sourceRegion = rect(json.value(QStringLiteral("sourceRegion")));
        qDebug() << "[Meta] fromJson sourceRegion:" << s.sourceRegion;
    } else {
        qDebug() << "[Meta] fromJson 无 sourceRegion(兼容旧格式)";
    }
    if (json.contains(QStringLiteral("videoSize")))
        s.videoSize = size(json.value(QStringLiteral("videoSize")));
    s.cameraPosType = integer(json, QStringLiteral("cameraPosType"), 6);
    return s;
}
