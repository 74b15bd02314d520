#pragma once

#include <QString>
#include <QStringList>

// What /proc and /sys tell about the machine. The root is "/" except in tests, which point it
// at canned files.
struct SystemFacts {
    QString model;        // /sys/class/dmi/id/product_name
    QString family;       // product_family
    QString board;        // board_name
    QString manufacturer; // sys_vendor
    QString sku;          // product_sku
    QString memoryBytes;  // MemTotal of /proc/meminfo, in bytes
    QString cpu;          // model name of /proc/cpuinfo
    QStringList gpus;     // "<driver> (<PCI id>)" of each /sys/class/drm/cardN
    bool battery = false; // a power supply of type Battery

    static SystemFacts read(const QString& root = QStringLiteral("/"));
};
