/*
 * Converts the subtitle text style to and from JSON. Colours travel as text through the two
 * helpers below, which must agree on the format, and the other fields are stored as plain values.
 * Writing puts out the full set of keys, so the read defaults matter only for files that lack some
 * or hold a wrong type.
 */
#include "project/SubtitleStyleMetadata.h"

#include "project/JsonRead.h"

namespace {
// Alpha comes first, as #AARRGGBB: black at alpha 128 becomes "#80000000". The plain name() would
// drop the alpha.
QString colorText(const QColor& color)
{
    return color.name(QColor::HexArgb);
}

// The fallback stands in for the text before it is parsed. Text that is present but names no
// colour gives an invalid QColor, not the fallback.
QColor readColor(const QJsonObject& json, const QString& key, const QString& fallback)
{
    return QColor::fromString(JsonRead::string(json, key, fallback));
}
} // namespace

QJsonObject SubtitleStyleMetadata::toJson() const
{
    return {{QStringLiteral("fontFamily"), fontFamily},
            {QStringLiteral("fontPath"), fontPath},
            {QStringLiteral("fontSize"), fontSize},
            {QStringLiteral("textColor"), colorText(textColor)},
            {QStringLiteral("outlineColor"), colorText(outlineColor)},
            {QStringLiteral("outlineWidth"), outlineWidth},
            {QStringLiteral("backgroundColor"), colorText(backgroundColor)},
            {QStringLiteral("showBackground"), showBackground},
            {QStringLiteral("backgroundPadding"), backgroundPadding},
            {QStringLiteral("backgroundCornerRadius"), backgroundCornerRadius},
            {QStringLiteral("alignment"), alignment},
            {QStringLiteral("bold"), bold},
            {QStringLiteral("italic"), italic}};
}

SubtitleStyleMetadata SubtitleStyleMetadata::fromJson(const QJsonObject& json)
{
    using namespace JsonRead;
    SubtitleStyleMetadata s;
    s.fontFamily = string(json, QStringLiteral("fontFamily"), QStringLiteral("Noto Sans"));
    s.fontPath = string(json, QStringLiteral("fontPath"));
    s.fontSize = float(number(json, QStringLiteral("fontSize"), 48));
    s.textColor = readColor(json, QStringLiteral("textColor"), QStringLiteral("#ffffffff"));
    s.outlineColor = readColor(json, QStringLiteral("outlineColor"), QStringLiteral("#ff000000"));
    s.outlineWidth = float(number(json, QStringLiteral("outlineWidth"), 2));
    s.backgroundColor =
        readColor(json, QStringLiteral("backgroundColor"), QStringLiteral("#80000000"));
    // A missing key means no background, and likewise not bold below, while a new record has both
    // switched on. Changing either side to match would alter how files without these keys look.
    s.showBackground = boolean(json, QStringLiteral("showBackground"), false);
    s.backgroundPadding = float(number(json, QStringLiteral("backgroundPadding"), 10));
    s.backgroundCornerRadius = float(number(json, QStringLiteral("backgroundCornerRadius"), 5));
    s.alignment = integer(json, QStringLiteral("alignment"), 1);
    s.bold = boolean(json, QStringLiteral("bold"), false);
    s.italic = boolean(json, QStringLiteral("italic"), false);
    return s;
}
