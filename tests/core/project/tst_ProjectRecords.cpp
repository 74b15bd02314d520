/*
 * Pins the JSON forms of the small project records: subtitle, background, layer snapshot and layer
 * event. Two sets of defaults run through the tests: the values of a freshly constructed record,
 * and those fromJson fills in for keys that are absent or unusable. Containers such as
 * SubtitleMetadata and LayerEvent choose between the sets by whether a nested key is there. Other
 * tests cover the way back, checking which keys toJson writes and that reading them restores the
 * record. No test touches a file; input is either literal JSON text or the output of toJson.
 */
#include "project/BackgroundMetadata.h"
#include "project/LayerEvent.h"
#include "project/LayerSnapshot.h"
#include "project/SubtitleMetadata.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {
// Broken JSON, or a top level that is not an object, gives an empty object without an error. A
// typo in a test's literal therefore shows up as unexpected read defaults, not as a parse failure.
QJsonObject parse(const char* text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}
} // namespace

// Each row: a field, its value in a new record and its value when read from an empty object.
TEST(ProjectRecords, NewAndReadDefaultsDifferWhereBinding)
{
    const SubtitleStyleMetadata newStyle;
    const SubtitleStyleMetadata readStyle = SubtitleStyleMetadata::fromJson({});
    const SubtitlePositionMetadata newPos;
    const SubtitlePositionMetadata readPos = SubtitlePositionMetadata::fromJson({});
    const BackgroundMetadata newBg;
    const BackgroundMetadata readBg = BackgroundMetadata::fromJson({});
    const LayerSnapshot newLayer;
    const LayerSnapshot readLayer = LayerSnapshot::fromJson({});

    // QVariant lets one table hold floats, text, flags and sizes. Colours are entered as #AARRGGBB
    // text so that alpha is compared too: #80000000 is black with alpha 128.
    struct Row {
        const char* field;
        QVariant made;
        QVariant read;
        QVariant wantMade;
        QVariant wantRead;
    };
    // The last two columns are the expected new and read values. They differ for showBackground,
    // bold, x, y, maxWidth, colorType and cameraPosType. Making such a pair equal would change how
    // project files that lack the key are loaded.
    const Row rows[] = {
        {"style.fontFamily", newStyle.fontFamily, readStyle.fontFamily, "Noto Sans", "Noto Sans"},
        {"style.fontSize", newStyle.fontSize, readStyle.fontSize, 48.0f, 48.0f},
        {"style.textColor", newStyle.textColor.name(QColor::HexArgb),
         readStyle.textColor.name(QColor::HexArgb), "#ffffffff", "#ffffffff"},
        {"style.outlineColor", newStyle.outlineColor.name(QColor::HexArgb),
         readStyle.outlineColor.name(QColor::HexArgb), "#ff000000", "#ff000000"},
        {"style.backgroundColor", newStyle.backgroundColor.name(QColor::HexArgb),
         readStyle.backgroundColor.name(QColor::HexArgb), "#80000000", "#80000000"},
        {"style.outlineWidth", newStyle.outlineWidth, readStyle.outlineWidth, 2.0f, 2.0f},
        {"style.showBackground", newStyle.showBackground, readStyle.showBackground, true, false},
        {"style.backgroundPadding", newStyle.backgroundPadding, readStyle.backgroundPadding, 10.0f,
         10.0f},
        {"style.backgroundCornerRadius", newStyle.backgroundCornerRadius,
         readStyle.backgroundCornerRadius, 5.0f, 5.0f},
        {"style.alignment", newStyle.alignment, readStyle.alignment, 1, 1},
        {"style.bold", newStyle.bold, readStyle.bold, true, false},
        {"style.italic", newStyle.italic, readStyle.italic, false, false},
        {"position.horizontalCenter", newPos.horizontalCenter, readPos.horizontalCenter, true, true},
        {"position.x", newPos.x, readPos.x, 0.1f, 0.5f},
        {"position.y", newPos.y, readPos.y, 0.8f, 0.85f},
        {"position.maxWidth", newPos.maxWidth, readPos.maxWidth, 0.5f, 0.9f},
        {"background.type", newBg.type, readBg.type, 2, 2},
        {"background.backgroundColor", newBg.backgroundColor, readBg.backgroundColor, "#1E1E1E",
         "#1E1E1E"},
        {"background.colorType", newBg.colorType, readBg.colorType, 1, 0},
        {"layer.screenIndex", newLayer.screenIndex, readLayer.screenIndex, -1, -1},
        {"layer.cameraIndex", newLayer.cameraIndex, readLayer.cameraIndex, -1, -1},
        {"layer.cameraPosType", newLayer.cameraPosType, readLayer.cameraPosType, 8, 6},
        {"layer.videoSize", newLayer.videoSize, readLayer.videoSize, QSize(-1, -1), QSize(-1, -1)},
        {"layer.isVisible", newLayer.isVisible, readLayer.isVisible, false, false},
    };
    // EXPECT rather than ASSERT, so one wrong default does not hide the rows after it; the field
    // name identifies the row.
    for (const Row& row : rows) {
        EXPECT_EQ(row.made, row.wantMade) << row.field << " (new record)";
        EXPECT_EQ(row.read, row.wantRead) << row.field << " (read)";
    }

    // Enabled also has two defaults. An empty subtitle object means disabled, while a new record
    // is enabled.
    const SubtitleMetadata newSubtitle;
    const SubtitleMetadata readSubtitle = SubtitleMetadata::fromJson({});
    EXPECT_TRUE(newSubtitle.enabled);
    EXPECT_FALSE(readSubtitle.enabled);
    EXPECT_TRUE(readSubtitle.srtPath.isEmpty());
    // Absent style and position keep the new-record values.
    EXPECT_TRUE(readSubtitle.style.showBackground);
    EXPECT_TRUE(readSubtitle.style.bold);
    // A position read from an empty object would give 0.5, 0.85 and 0.9. Getting 0.1, 0.8 and 0.5
    // shows that an absent key is not treated as an empty one.
    EXPECT_EQ(readSubtitle.position.x, 0.1f);
    EXPECT_EQ(readSubtitle.position.y, 0.8f);
    EXPECT_EQ(readSubtitle.position.maxWidth, 0.5f);
    // A present but empty style takes the read defaults.
    const SubtitleMetadata emptyStyle = SubtitleMetadata::fromJson(parse(R"({"style": {}})"));
    EXPECT_FALSE(emptyStyle.style.showBackground);
    EXPECT_FALSE(emptyStyle.style.bold);
    // A style of the wrong type still counts as present, so bold is false as for an empty object,
    // not true as for an absent key.
    const SubtitleMetadata textStyle = SubtitleMetadata::fromJson(parse(R"({"style": "x"})"));
    EXPECT_FALSE(textStyle.style.bold);
}

TEST(ProjectRecords, WrongTypesAndFractionsTakeReadDefaults)
{
    // Unusable numbers are replaced, not rounded or converted. 1.5 is not whole and "3" is text,
    // so both give 0; 4294967296 is 2^32, too large for an int, so screenIndex gets its default of
    // -1. The number 1 does not count as true.
    const LayerSnapshot layer = LayerSnapshot::fromJson(
        parse(R"({"layerType": 1.5, "isVisible": 1, "zIndex": "3", "screenIndex": 4294967296,
                  "opacity": -0.5, "geometry": {"x": 0.25, "width": 2}})"));
    EXPECT_EQ(layer.layerType, 0);
    EXPECT_FALSE(layer.isVisible);
    EXPECT_EQ(layer.zIndex, 0);
    EXPECT_EQ(layer.screenIndex, -1);
    EXPECT_EQ(layer.opacity, -0.5); // kept as read: no range test
    // Parts of a rectangle default one by one: the missing y and height become 0 while x and width
    // are kept.
    EXPECT_EQ(layer.geometry, QRectF(0.25, 0, 2, 0));

    // Text that is no colour gives an invalid QColor, not the default #80000000, so users of a
    // loaded style can meet one. Colour names such as "red" are accepted, and six digits mean full
    // opacity.
    const SubtitleStyleMetadata style = SubtitleStyleMetadata::fromJson(
        parse(R"({"textColor": "#102030", "outlineColor": "red", "backgroundColor": "nope"})"));
    EXPECT_EQ(style.textColor, QColor(0x10, 0x20, 0x30));
    EXPECT_EQ(style.outlineColor, QColor(Qt::red));
    EXPECT_FALSE(style.backgroundColor.isValid());
}

// The choice of key goes by presence, not by usable content. With "maxWidth": "a" the old "width"
// of 0.7 is ignored and the read default 0.9 is used. Writing uses the new key alone.
TEST(ProjectRecords, PositionReadsOldWidthKeyOnlyWithoutMaxWidth)
{
    EXPECT_FLOAT_EQ(SubtitlePositionMetadata::fromJson(parse(R"({"width": 0.7})")).maxWidth, 0.7f);
    EXPECT_FLOAT_EQ(
        SubtitlePositionMetadata::fromJson(parse(R"({"maxWidth": "a", "width": 0.7})")).maxWidth,
        0.9f);
    EXPECT_FALSE(SubtitlePositionMetadata().toJson().contains(QStringLiteral("width")));
}

TEST(ProjectRecords, WrittenFormsRoundTrip)
{
    // The values set here differ from both kinds of default, so a key lost in writing or reading
    // cannot be masked by a default that happens to match.
    SubtitleMetadata subtitle;
    subtitle.srtPath = QStringLiteral("/p/a.srt");
    subtitle.style.textColor = QColor(1, 2, 3, 4);
    subtitle.position.horizontalCenter = false;
    const QJsonObject subtitleJson = subtitle.toJson();
    EXPECT_EQ(subtitleJson.value(QStringLiteral("style")).toObject().value(QStringLiteral("backgroundColor")),
              QStringLiteral("#80000000"));
    // Alpha comes first in the written text: QColor(1, 2, 3, 4) has alpha 4 and becomes #04010203.
    EXPECT_EQ(subtitleJson.value(QStringLiteral("style")).toObject().value(QStringLiteral("textColor")),
              QStringLiteral("#04010203"));
    const SubtitleMetadata subtitleBack = SubtitleMetadata::fromJson(subtitleJson);
    EXPECT_EQ(subtitleBack.srtPath, subtitle.srtPath);
    EXPECT_EQ(subtitleBack.style.textColor, subtitle.style.textColor);
    // Bold reads as false when its key is missing, so true here proves that toJson writes it even
    // at its new-record value.
    EXPECT_TRUE(subtitleBack.style.bold);
    EXPECT_FALSE(subtitleBack.position.horizontalCenter);
    EXPECT_EQ(subtitleBack.position.y, subtitle.position.y);

    // Each background kind writes only its own keys.
    struct Bg {
        int type;
        // In alphabetical order, as QJsonObject::keys() returns them.
        QStringList keys;
    };
    const Bg kinds[] = {
        {1, {"backgroundImagePath", "builtInImageId", "type"}},
        {2, {"backgroundColor", "colorType", "type"}},
        {3, {"backgroundImagePath", "type"}},
    };
    // Both image fields are filled for every kind, so a key that does not belong to the kind would
    // appear in the list. Type 2 must drop both, type 3 only builtInImageId.
    for (const Bg& kind : kinds) {
        BackgroundMetadata bg;
        bg.type = kind.type;
        bg.builtInImageId = QStringLiteral("img");
        bg.backgroundImagePath = QStringLiteral("/a.png");
        EXPECT_EQ(bg.toJson().keys(), kind.keys) << kind.type;
    }
    const BackgroundMetadata colorBack = BackgroundMetadata::fromJson(BackgroundMetadata().toJson());
    EXPECT_TRUE(colorBack.builtInImageId.isEmpty());
    EXPECT_TRUE(colorBack.backgroundImagePath.isEmpty());
    // The read default is 0, so 1 must have come from the written key.
    EXPECT_EQ(colorBack.colorType, 1);

    LayerSnapshot layer;
    layer.layerId = QStringLiteral("L1");
    layer.orginSourceRegion = QRect(10, 20, 300, 200);
    layer.sourceRegion = QRect(10, 20, 300, 200);
    // A size of 0 by 0 is a known value and must be written; only QSize(-1, -1) stands for
    // unknown.
    layer.videoSize = QSize(0, 0);
    const QJsonObject layerJson = layer.toJson();
    EXPECT_EQ(layerJson.value(QStringLiteral("sourceRegion")).toObject(),
              parse(R"({"x": 10, "y": 20, "width": 300, "height": 200})"));
    EXPECT_TRUE(layerJson.contains(QStringLiteral("videoSize")));
    const LayerSnapshot layerBack = LayerSnapshot::fromJson(layerJson);
    EXPECT_EQ(layerBack.sourceRegion, layer.sourceRegion);
    EXPECT_EQ(layerBack.orginSourceRegion, layer.orginSourceRegion);
    EXPECT_EQ(layerBack.videoSize, QSize(0, 0));
    // Without a written key this would read back as 6.
    EXPECT_EQ(layerBack.cameraPosType, 8);

    // Null regions and an unknown video size are not written, and read back as they were.
    const QJsonObject plain = LayerSnapshot().toJson();
    EXPECT_FALSE(plain.contains(QStringLiteral("orginSourceRegion")));
    EXPECT_FALSE(plain.contains(QStringLiteral("sourceRegion")));
    EXPECT_FALSE(plain.contains(QStringLiteral("videoSize")));
    const LayerSnapshot plainBack = LayerSnapshot::fromJson(plain);
    EXPECT_TRUE(plainBack.sourceRegion.isNull());
    EXPECT_TRUE(plainBack.orginSourceRegion.isNull());
    EXPECT_EQ(plainBack.videoSize, QSize(-1, -1));
}

TEST(ProjectRecords, LayerEventKeysFollowTheOperation)
{
    // A removal carries neither a snapshot nor the property and value keys.
    LayerEvent removed;
    removed.operationType = LayerEvent::Removed;
    removed.layerId = QStringLiteral("L");
    removed.timestamp = 1234;
    EXPECT_EQ(removed.toJson().keys(), QStringList({"layerId", "operationType", "timestamp"}));

    // The operation is left at its default, which writes the snapshot but no property keys.
    LayerEvent added;
    EXPECT_EQ(added.toJson().keys(), QStringList({"layerId", "operationType", "snapshot", "timestamp"}));

    LayerEvent modified;
    modified.operationType = LayerEvent::Modified;
    modified.modifiedProperty = QStringLiteral("opacity");
    // The values are QVariants, so a number and a mixed list must both survive the trip through
    // JSON.
    modified.oldValue = 0.5;
    modified.newValue = QVariantList{1, QStringLiteral("x")};
    const LayerEvent back = LayerEvent::fromJson(modified.toJson());
    EXPECT_EQ(back.operationType, LayerEvent::Modified);
    EXPECT_EQ(back.modifiedProperty, QStringLiteral("opacity"));
    EXPECT_EQ(back.oldValue.toDouble(), 0.5);
    EXPECT_EQ(back.newValue.toList().size(), 2);

    // The timestamp is accepted as text too: "987" gives 987, and text that is no number gives 0.
    const LayerEvent numericText = LayerEvent::fromJson(parse(
        R"({"timestamp": "987", "oldValue": 1, "newValue": 2})"));
    EXPECT_EQ(numericText.timestamp, 987);
    EXPECT_FALSE(numericText.oldValue.isValid()); // no "modifiedProperty": values not read
    EXPECT_EQ(numericText.snapshot.cameraPosType, 8); // no "snapshot": new-record defaults
    EXPECT_EQ(LayerEvent::fromJson(parse(R"({"timestamp": "abc"})")).timestamp, 0);
}
