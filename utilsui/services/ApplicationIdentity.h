#pragma once

#include <QString>

// The names and version that every process of the system sets before it computes any path,
// so the recorder and each editor find the same per-user places.
class ApplicationIdentity
{
public:
    ApplicationIdentity() = delete;

    static QString organizationName(); // "Pendral"
    static QString applicationName();  // "Korvanta"
    static QString applicationVersion(); // "1.8.8"
    // Sets the three on the running application.
    static void apply();
};
