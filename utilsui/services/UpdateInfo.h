#pragma once

#include <QString>

// What the update-information file offers: read from its INI form or its property-list form.
struct UpdateInfo {
    QString version;
    QString content;
    QString url;
    bool important = true;

    // Reads the downloaded file: a property list when the text holds "<plist", else INI.
    static UpdateInfo fromFile(const QString& path, const QString& languageName,
                               const QString& oemId, const QString& downloadPage);
    static UpdateInfo fromIni(const QString& path, const QString& languageName,
                              const QString& oemId, const QString& downloadPage);
    static UpdateInfo fromPropertyList(const QString& text, const QString& downloadPage);
    // True when the offered version's leading numbers are greater than the running one's.
    static bool isNewer(const QString& offered, const QString& running);
};
