#pragma once

#include <QString>

#include <optional>

#include <sys/types.h>

namespace MouseTrack {

// One input device node opened read-only and non-blocking, closed with the object. Its
// capabilities come from the kernel (EVIOCGBIT, EVIOCGKEY). In test builds a FIFO stands in
// for a device: it has the mouse buttons unless a side file "<node>.keys" lists the key codes
// it has instead (decimal, separated by blanks).
class EvdevNode
{
public:
    explicit EvdevNode(const QString& path);
    ~EvdevNode();
    EvdevNode(const EvdevNode&) = delete;
    EvdevNode& operator=(const EvdevNode&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    const QString& path() const { return m_path; }
    // Any of the left, right and middle buttons.
    bool hasMouseButtons() const;
    // Those buttons held down now, as MouseButton bits; nothing when the device cannot say.
    std::optional<int> heldButtons() const;
    // The node at the path is still the one opened (a device unplugged and another plugged in
    // may get its name).
    bool isStillAtPath() const;

private:
    bool isStandIn() const;

    QString m_path;
    int m_fd = -1;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    bool m_fifo = false;
};

} // namespace MouseTrack
