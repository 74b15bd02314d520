#pragma once

#include "services/MachineFacts.h"

// The machine's facts from /proc and /sys.
class SystemFacts
{
public:
    SystemFacts() = delete;

    // model: /sys/class/dmi/id/product_name, family: product_family, board: board_name,
    // manufacturer: sys_vendor, sku: product_sku, memoryBytes: MemTotal of /proc/meminfo, cpu:
    // model name of /proc/cpuinfo, gpus: each /sys/class/drm/cardN, battery: a power supply of
    // type Battery.
    static MachineFacts read(const QString& root);
};
