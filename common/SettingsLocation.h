#pragma once

#include <QString>

// Where both programs keep the settings they share: the user's configuration folder, then the
// maker's and the program's folders (unless the configuration folder already is the
// program's own). Both libraries ask this one rule.
class SettingsLocation
{
public:
    SettingsLocation() = delete;

    // The user's configuration folder, as the rule starts from.
    static QString configurationRoot();
    // The maker's and the program's folders below it.
    static QString brandFolder();
    // The program's settings folder and the shared settings file in it.
    static QString folder();
    static QString settingsFile();
    // The settings file's name, with its leading slash.
    static QString settingsFileName();
};
