#pragma once

#include <QString>

// The portal's restore tokens, one for each choice the user made in the desktop's chooser
// (a display, by its Qt screen name, or the window choice), kept in the settings file that
// both programs share. Any thread.
class RestoreTokenStore
{
public:
    RestoreTokenStore() = delete;

    static QString displayKey(const QString& screenName);
    static QString windowKey();

    static QString token(const QString& key);
    // Keeps token for key; an empty token drops the key.
    static void store(const QString& key, const QString& token);
    static void forget(const QString& key);
    static bool hasAny();
};
