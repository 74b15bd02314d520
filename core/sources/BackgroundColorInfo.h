#pragma once

#include "sources/CatalogEntry.h"

// The kind of a colour catalog entry; part of the entry's id.
enum BackgroundColorType {
    BackgroundColorType_Custom = 1, // the user's own colour
    BackgroundColorType_Preset = 2, // a colour of the fixed palette
};

// A background colour of the colour catalog.
class BackgroundColorInfo : public CatalogEntry
{
    Q_OBJECT
    Q_PROPERTY(QString color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(int type READ type WRITE setType NOTIFY typeChanged)

public:
    explicit BackgroundColorInfo(QObject* parent = nullptr);

    QString color() const { return m_color; }
    void setColor(const QString& color);
    int type() const { return m_type; }
    void setType(int type);
    BackgroundColorType colorType() const { return BackgroundColorType(m_type); }
    void setColorType(BackgroundColorType type) { setType(int(type)); }

    // The digest of the colour text followed by the type in decimal, so a custom and a preset
    // entry of the same colour have different ids.
    static QString generateId(const QString& color, BackgroundColorType type);

signals:
    void colorChanged();
    void typeChanged();

private:
    QString m_color;
    int m_type = BackgroundColorType_Preset;
};
