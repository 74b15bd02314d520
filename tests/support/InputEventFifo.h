#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// A FIFO standing in for an input device node (/dev/input/eventN) in the folder that
// KORVANTA_TEST_INPUT_DEVICES names to a test build: what is written reaches the reader as a
// device's input_event records. Written through a read-write descriptor, so a write never
// blocks and a reader that comes and goes never breaks the pipe. With keys, a side file lists
// the key codes the stand-in has (without one it has the mouse buttons).
class InputEventFifo
{
public:
    InputEventFifo(const QString& folder, int number, const QList<int>& keys = {});
    ~InputEventFifo();
    InputEventFifo(const InputEventFifo&) = delete;
    InputEventFifo& operator=(const InputEventFifo&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    const QString& path() const { return m_path; }

    // One record; code values as linux/input-event-codes.h has them.
    static QByteArray record(int type, int code, int value);
    // A button's press (value 1) or release (0) and the SYN_REPORT that ends its frame.
    static QByteArray click(int button, int value);
    bool write(const QByteArray& bytes);
    // The writer goes away, as a device does when it is unplugged.
    void close();
    // The node goes away from the folder too.
    void remove();

private:
    QString m_path;
    int m_fd = -1;
};
