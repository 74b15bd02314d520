#pragma once

#include <QString>
#include <QStringList>

// Pure readers of device reports: the system reports of the original platform and the
// /proc files of this one, and the rules that turn their facts into the usage-event texts.
class DeviceReport
{
public:
    DeviceReport() = delete;

    // "Chip: <name>" of a hardware report; empty without one.
    static QString chipName(const QString& hardwareReport);
    // Every "Chipset Model: <name>" of a displays report, in order.
    static QStringList chipsetModels(const QString& displaysReport);
    // A power report that mentions battery information and not "No battery".
    static bool reportsBattery(const QString& powerReport);
    // "16.0 GB" from a byte count text; empty when it is not a number.
    static QString ramText(const QString& byteCount);
    // "model name" of /proc/cpuinfo.
    static QString cpuModel(const QString& cpuinfo);
    // "MemTotal" of /proc/meminfo in bytes, as text; empty when missing.
    static QString memTotalBytes(const QString& meminfo);
    // "Inner" when the description holds one of the words (any letter case), else "External".
    static QString placement(const QString& description, const QStringList& innerWords);
    static QStringList microphoneInnerWords();
    static QStringList cameraInnerWords();
};
