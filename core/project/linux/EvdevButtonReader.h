#pragma once

#include "project/PointerInput.h"
#include "project/linux/EvdevRecordDecoder.h"

#include <QString>

#include <memory>
#include <vector>

class QFileSystemWatcher;
class QSocketNotifier;

namespace MouseTrack {

class EvdevNode;

// The presses and releases of the mouse buttons of every input device in a folder that has
// them, read listen-only from the kernel (nothing is grabbed), on the thread that started it:
// whenever a device has data and whenever the tracker asks. Devices plugged in later are
// opened when the folder changes; a device that goes away has its held buttons released.
class EvdevButtonReader
{
public:
    explicit EvdevButtonReader(QString folder);
    ~EvdevButtonReader();
    EvdevButtonReader(const EvdevButtonReader&) = delete;
    EvdevButtonReader& operator=(const EvdevButtonReader&) = delete;

    // True when a device with mouse buttons opened; the handler is kept until stop.
    bool start(PointerInput::EdgeHandler handler);
    void stop();
    bool isRunning() const { return m_running; }
    int deviceCount() const { return int(m_devices.size()); }
    // Held buttons of all devices, as MouseButton bits.
    int heldButtons() const;
    void readPending();

private:
    struct Device;

    void rescan();
    // False when the device went away or failed.
    bool read(Device& device);
    void hand(Device& device, const EvdevRecordDecoder::Edge& edge);
    void remove(Device* device, const char* why);
    void dropRetired();

    QString m_folder;
    bool m_running = false;
    PointerInput::EdgeHandler m_handler;
    std::vector<std::unique_ptr<Device>> m_devices;
    // Notifiers of removed devices, deleted once their own signal has returned.
    std::vector<std::unique_ptr<QSocketNotifier>> m_retired;
    std::unique_ptr<QFileSystemWatcher> m_watcher;
};

} // namespace MouseTrack
