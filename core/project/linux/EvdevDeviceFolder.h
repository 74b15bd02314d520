#pragma once

#include <QString>
#include <QStringList>

namespace MouseTrack {

// Where the kernel's input devices are (/dev/input) and which of them this process may read:
// members of the `input` group may, others may not. Test builds read a folder of FIFOs named
// by KORVANTA_TEST_INPUT_DEVICES instead, through which a test feeds input_event records.
class EvdevDeviceFolder
{
public:
    static QString path();
    // The paths of the event nodes (event0, event1 …) of the folder, by name.
    static QStringList eventNodes(const QString& folder);
    // Whether an event node of the folder opens for reading.
    static bool anyReadable(const QString& folder);
};

} // namespace MouseTrack
