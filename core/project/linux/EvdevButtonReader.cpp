/*
 * Turns records read from the opened input nodes into button edges for one handler, with a held
 * mask per device. start() fills m_devices through rescan(); after that read() is called by a
 * device's socket notifier or by readPending(). Edges from decoded records, resyncs and removals
 * all pass through hand(), which keeps mask and handler in step. A read() that returns false leads
 * to remove() and another rescan(). Nothing here locks, so calls belong on the thread that called
 * start().
 */
#include "project/linux/EvdevButtonReader.h"

#include "project/linux/EvdevDeviceFolder.h"
#include "project/linux/EvdevNode.h"

#include <QDebug>
#include <QDir>
#include <QFileSystemWatcher>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>

#include <poll.h>
#include <unistd.h>

namespace MouseTrack {

namespace {
constexpr MouseButton kButtons[] = {MouseButton_Left, MouseButton_Right, MouseButton_Middle};
}

struct EvdevButtonReader::Device
{
    // Members are destroyed in reverse order, so the notifier goes before the node closes the
    // descriptor it watches.
    std::unique_ptr<EvdevNode> node;
    std::unique_ptr<QSocketNotifier> notifier;
    EvdevRecordDecoder decoder;
    int held = 0;
};

EvdevButtonReader::EvdevButtonReader(QString folder)
    : m_folder(std::move(folder))
{
}

EvdevButtonReader::~EvdevButtonReader()
{
    stop();
}

bool EvdevButtonReader::start(PointerInput::EdgeHandler handler)
{
    // A second start keeps the first handler and ignores the new one.
    if (m_running)
        return true;
    m_handler = std::move(handler);
    // Set before rescan(), which returns at once while the reader is not running.
    m_running = true;
    rescan();
    if (m_devices.empty()) {
        if (EvdevDeviceFolder::eventNodes(m_folder).isEmpty())
            qWarning() << "[Mouse][evdev] 没有输入设备:" << m_folder;
        else if (EvdevDeviceFolder::anyReadable(m_folder))
            qWarning() << "[Mouse][evdev] 没有带鼠标按键的输入设备:" << m_folder;
        else
            qWarning() << "[Mouse][evdev] 无权读取输入设备（需要 input 组）:" << m_folder;
        stop();
        return false;
    }
    m_watcher = std::make_unique<QFileSystemWatcher>();
    if (QDir(m_folder).exists())
        m_watcher->addPath(m_folder);
    QObject::connect(m_watcher.get(), &QFileSystemWatcher::directoryChanged, m_watcher.get(), [this] {
        dropRetired();
        rescan();
    });
    qInfo() << "[Mouse][evdev] 读取输入设备的鼠标按键:" << m_devices.size() << "个";
    return true;
}

void EvdevButtonReader::stop()
{
    m_watcher.reset();
    m_devices.clear();
    m_retired.clear();
    m_handler = nullptr;
    m_running = false;
}

int EvdevButtonReader::heldButtons() const
{
    int held = 0;
    for (const std::unique_ptr<Device>& device : m_devices)
        held |= device->held;
    return held;
}

void EvdevButtonReader::readPending()
{
    if (!m_running)
        return;
    dropRetired();
    // remove() erases from m_devices, so failed devices are collected first and removed after the
    // loop.
    std::vector<Device*> gone;
    for (const std::unique_ptr<Device>& device : m_devices) {
        if (!read(*device))
            gone.push_back(device.get());
    }
    for (Device* device : gone)
        remove(device, "已断开");
    if (!gone.empty())
        rescan();
}

void EvdevButtonReader::rescan()
{
    if (!m_running)
        return;
    // Stale nodes go before new ones are looked for: if event5 was replaced by another device, the
    // old entry would make the path count as known and the new device would not be opened.
    std::vector<Device*> replaced;
    for (const std::unique_ptr<Device>& device : m_devices) {
        if (!device->node->isStillAtPath())
            replaced.push_back(device.get());
    }
    for (Device* device : replaced)
        remove(device, "已移除");
    for (const QString& path : EvdevDeviceFolder::eventNodes(m_folder)) {
        const bool known = std::any_of(m_devices.begin(), m_devices.end(),
                                       [&](const std::unique_ptr<Device>& d) { return d->node->path() == path; });
        if (known)
            continue;
        auto node = std::make_unique<EvdevNode>(path);
        if (!node->isOpen() || !node->hasMouseButtons())
            continue;
        auto device = std::make_unique<Device>();
        // Buttons already down at opening are recorded without telling the handler; their later
        // release is then still handed over as a change.
        device->held = node->heldButtons().value_or(0);
        device->notifier = std::make_unique<QSocketNotifier>(node->fd(), QSocketNotifier::Read);
        device->node = std::move(node);
        Device* raw = device.get();
        QObject::connect(device->notifier.get(), &QSocketNotifier::activated, device->notifier.get(), [this, raw] {
            if (read(*raw))
                return;
            remove(raw, "已断开");
            rescan();
        });
        qDebug() << "[Mouse][evdev] 输入设备:" << path;
        m_devices.push_back(std::move(device));
    }
}

bool EvdevButtonReader::read(Device& device)
{
    // A FIFO that no writer has opened yet reads as 0 bytes, which below means the end, so poll
    // decides first whether there is anything to read.
    pollfd ready = {device.node->fd(), POLLIN, 0};
    if (::poll(&ready, 1, 0) <= 0 || !(ready.revents & (POLLIN | POLLHUP | POLLERR)))
        return true;
    // Whole records, more than a burst of clicks brings.
    char buffer[64 * 24];
    for (;;) {
        const ssize_t got = ::read(device.node->fd(), buffer, sizeof(buffer));
        if (got > 0) {
            for (const EvdevRecordDecoder::Edge& edge : device.decoder.feed(buffer, got))
                hand(device, edge);
            // Edges inside a dropped stretch are lost, so the mask is compared with the kernel's
            // state and the differences are handed over: left in the mask but up in the kernel
            // gives a left release. If the device cannot say, the mask stands.
            if (device.decoder.takeResyncRequest()) {
                const int held = device.node->heldButtons().value_or(device.held);
                for (MouseButton button : kButtons) {
                    if ((held & button) != (device.held & button))
                        hand(device, {button, bool(held & button)});
                }
            }
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        // Nothing more for now; the end of a stand-in's data or an unplugged device is the end.
        return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

void EvdevButtonReader::hand(Device& device, const EvdevRecordDecoder::Edge& edge)
{
    // An edge that changes nothing is swallowed, such as a release of a button not held on this
    // device. This lets resync and removal overlap with decoded edges without doubling them.
    const bool held = device.held & edge.button;
    if (held == edge.pressed)
        return;
    device.held ^= edge.button;
    if (m_handler)
        m_handler(edge.button, edge.pressed);
}

void EvdevButtonReader::remove(Device* device, const char* why)
{
    const auto found = std::find_if(m_devices.begin(), m_devices.end(),
                                    [&](const std::unique_ptr<Device>& d) { return d.get() == device; });
    if (found == m_devices.end())
        return;
    // A button held on a device that is gone is up.
    for (MouseButton button : kButtons) {
        if (device->held & button)
            hand(*device, {button, false});
    }
    qDebug() << "[Mouse][evdev] 输入设备" << why << ":" << device->node->path();
    // The call may come from this notifier's own signal, so it is parked in m_retired, not
    // deleted. It is disabled first because erasing the device closes its descriptor.
    device->notifier->setEnabled(false);
    m_retired.push_back(std::move(device->notifier));
    m_devices.erase(found);
}

void EvdevButtonReader::dropRetired()
{
    m_retired.clear();
}

} // namespace MouseTrack
