/*
 * Wraps one opened node and answers from its descriptor which mouse buttons it has, which are
 * down, and whether its path still leads to it. The constructor records the file's identity and
 * whether it is a FIFO; the later queries build on that and treat a failed open as a plain
 * negative answer.
 */
#include "project/linux/EvdevNode.h"

#include "project/MouseTrackCodes.h"

#include <QFile>
#include <QList>

#include <array>
#include <climits>

#include <fcntl.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace MouseTrack {

namespace {

constexpr std::pair<int, MouseButton> kButtons[] = {
    {BTN_LEFT, MouseButton_Left},
    {BTN_RIGHT, MouseButton_Right},
    {BTN_MIDDLE, MouseButton_Middle},
};

using KeyBits = std::array<unsigned char, KEY_MAX / CHAR_BIT + 1>;

// Code n is bit n % 8 of byte n / 8: BTN_RIGHT is 273, so byte 34, bit 1.
bool hasBit(const KeyBits& bits, int code)
{
    return bits[size_t(code / CHAR_BIT)] & (1u << (code % CHAR_BIT));
}

} // namespace

EvdevNode::EvdevNode(const QString& path)
    : m_path(path)
{
    // Non-blocking matters twice: opening a FIFO does not wait for a writer, and the reader's loop
    // ends with EAGAIN once the data is drained.
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat info = {};
    // Taken from the descriptor, not the path, so it describes the file really opened.
    if (m_fd >= 0 && ::fstat(m_fd, &info) == 0) {
        m_device = info.st_dev;
        m_inode = info.st_ino;
        m_fifo = S_ISFIFO(info.st_mode);
    }
}

EvdevNode::~EvdevNode()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool EvdevNode::isStandIn() const
{
#ifdef KORVANTA_TEST_HOOKS
    return m_fifo;
#else
    return false;
#endif
}

bool EvdevNode::hasMouseButtons() const
{
    if (m_fd < 0)
        return false;
    if (isStandIn()) {
        QFile side(m_path + QStringLiteral(".keys"));
        if (!side.open(QIODevice::ReadOnly))
            return true;
        const QList<QByteArray> codes = side.read(4096).simplified().split(' ');
        for (const QByteArray& code : codes) {
            for (const auto& [button, bit] : kButtons) {
                if (code.toInt() == button)
                    return true;
            }
        }
        return false;
    }
    KeyBits keys = {};
    if (::ioctl(m_fd, EVIOCGBIT(EV_KEY, sizeof(keys)), keys.data()) < 0)
        return false;
    for (const auto& [button, bit] : kButtons) {
        if (hasBit(keys, button))
            return true;
    }
    return false;
}

std::optional<int> EvdevNode::heldButtons() const
{
    KeyBits keys = {};
    // No answer is kept apart from 0, which means that no button is down; callers choose their own
    // fallback.
    if (m_fd < 0 || isStandIn() || ::ioctl(m_fd, EVIOCGKEY(sizeof(keys)), keys.data()) < 0)
        return std::nullopt;
    int held = 0;
    for (const auto& [button, bit] : kButtons) {
        if (hasBit(keys, button))
            held |= bit;
    }
    return held;
}

bool EvdevNode::isStillAtPath() const
{
    struct stat info = {};
    return m_fd >= 0 && ::stat(QFile::encodeName(m_path).constData(), &info) == 0 && info.st_dev == m_device
        && info.st_ino == m_inode;
}

} // namespace MouseTrack
