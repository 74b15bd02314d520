#pragma once

#include <QString>
#include <QStringList>

// What the system tells about the machine, for the device report. The root is "/" except in
// tests, which point it at canned files.
struct MachineFacts {
    QString model;
    QString family;
    QString board;
    QString manufacturer;
    QString sku;
    QString memoryBytes; // in bytes
    QString cpu;
    QStringList gpus; // "<driver> (<PCI id>)" each
    bool battery = false;

    static MachineFacts read(const QString& root = QStringLiteral("/"));
};
