#pragma once

#include "capture/CaptureStream.h"
#include "capture/linux/ScreenCastStartResults.h"

#include <QDBusUnixFileDescriptor>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class PortalSession;

// The desktop's ScreenCast portal, from a new session to its PipeWire remote: CreateSession,
// SelectSources (one source of the kind asked for, the cursor as metadata where offered, the
// choice kept until revoked), Start (where the desktop shows its chooser unless the restore
// token stands for a choice) and OpenPipeWireRemote. Each start is a session of its own.
class ScreenCastPortal
{
public:
    struct Selection
    {
        quint32 sourceType = 1; // 1 a monitor, 2 a window
        QString restoreToken;   // empty: none kept
        std::chrono::steady_clock::time_point deadline;
    };

    struct Grant
    {
        std::shared_ptr<PortalSession> session; // closes the session with its last owner
        QDBusUnixFileDescriptor remote;         // the PipeWire connection the streams are on
        ScreenCastStartResults stream;
        bool cursorAsMetadata = false;
    };

    ScreenCastPortal() = delete;

    // Waits for the portal and for the user's choice, until the selection's deadline. On any
    // thread but the GUI's and the bus's. Nothing, with the reason in error, when no stream came;
    // tokenSpent tells whether the portal was given the restore token (good for one start).
    static std::optional<Grant> start(const Selection& selection, CaptureStreamError* error, bool* tokenSpent);
};
