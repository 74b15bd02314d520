/*
 * Keeps a named pipe open and pushes raw input_event structs through it. The constructor reports
 * failure only through isOpen(), and after close() each write returns false.
 */
#include "InputEventFifo.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <linux/input.h>
#include <sys/stat.h>
#include <unistd.h>

InputEventFifo::InputEventFifo(const QString& folder, int number, const QList<int>& keys)
    : m_path(QStringLiteral("%1/event%2").arg(folder).arg(number))
{
    const QByteArray path = QFile::encodeName(m_path);
    // Written before the FIFO is made, so a reader that sees a new node finds its keys too.
    if (!keys.isEmpty()) {
        QFile side(m_path + QStringLiteral(".keys"));
        QByteArray text;
        for (int key : keys)
            text += QByteArray::number(key) + ' ';
        if (!side.open(QIODevice::WriteOnly) || side.write(text) != text.size())
            return;
    }
    if (::mkfifo(path.constData(), 0600) != 0 && errno != EEXIST)
        return;
    m_fd = ::open(path.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
}

InputEventFifo::~InputEventFifo()
{
    close();
}

QByteArray InputEventFifo::record(int type, int code, int value)
{
    input_event event;
    // Leaves the time stamp zero.
    std::memset(&event, 0, sizeof(event));
    event.type = quint16(type);
    event.code = quint16(code);
    event.value = value;
    return QByteArray(reinterpret_cast<const char*>(&event), sizeof(event));
}

QByteArray InputEventFifo::click(int button, int value)
{
    return record(EV_KEY, button, value) + record(EV_SYN, SYN_REPORT, 0);
}

bool InputEventFifo::write(const QByteArray& bytes)
{
    qsizetype done = 0;
    while (m_fd >= 0 && done < bytes.size()) {
        const ssize_t n = ::write(m_fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        // A full pipe ends here too, with EAGAIN, as the descriptor is non-blocking; bytes already
        // written stay in the pipe.
        if (n <= 0)
            return false;
        done += n;
    }
    return m_fd >= 0;
}

void InputEventFifo::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    // Makes a second close do nothing, such as the destructor's after remove().
    m_fd = -1;
}

void InputEventFifo::remove()
{
    close();
    QFile::remove(m_path);
    QFile::remove(m_path + QStringLiteral(".keys"));
}
