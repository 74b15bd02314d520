/*
 * Converts the canvas background to and from the project's JSON. Writing leaves out keys that the
 * type does not use, while reading asks for all five whatever the type is.
 */
#include "project/BackgroundMetadata.h"

#include "project/JsonRead.h"

QJsonObject BackgroundMetadata::toJson() const
{
    // Only the keys that the kind of background uses are written.
    QJsonObject json{{QStringLiteral("type"), type}};
    if (type == 1)
        json.insert(QStringLiteral("builtInImageId"), builtInImageId);
    // Type 1 keeps the path beside the picture's id, so its object has three keys; type 3 has only
    // the type and the path.
    if (type == 1 || type == 3)
        json.insert(QStringLiteral("backgroundImagePath"), backgroundImagePath);
    if (type == 2) {
        json.insert(QStringLiteral("backgroundColor"), backgroundColor);
        json.insert(QStringLiteral("colorType"), colorType);
    }
    return json;
}

BackgroundMetadata BackgroundMetadata::fromJson(const QJsonObject& json)
{
    using namespace JsonRead;
    BackgroundMetadata b;
    b.type = integer(json, QStringLiteral("type"), 2);
    b.builtInImageId = string(json, QStringLiteral("builtInImageId"));
    b.backgroundImagePath = string(json, QStringLiteral("backgroundImagePath"));
    b.backgroundColor = string(json, QStringLiteral("backgroundColor"), QStringLiteral("#1E1E1E"));
    b.colorType = integer(json, QStringLiteral("colorType"), 0);
    return b;
}
