#pragma once

#include "capture/StreamCursor.h"
#include "project/PointerInput.h"
#include "project/linux/CursorShapeMatcher.h"
#include "project/linux/EvdevButtonReader.h"
#include "project/linux/X11PointerInput.h"

#include <optional>

namespace MouseTrack {

// The pointer on a Wayland desktop. Where the screen-cast stream sends the cursor beside the
// picture, position, visibility and shape come from it (shapes told by the cursor theme);
// otherwise from Xwayland, which knows the pointer only over X11 windows. Presses and releases
// come from the kernel's input devices when this user may read them, else from Xwayland.
class WaylandPointerInput : public PointerInput
{
public:
    explicit WaylandPointerInput(QString deviceFolder, QByteArray cursorTheme = CursorThemeShapes::themeOfEnvironment());
    ~WaylandPointerInput() override;

    int heldButtons() override;
    QPoint position() override;
    int cursorType(bool buttonPressed) override;
    bool cursorVisible() override;
    bool startButtonEvents(EdgeHandler handler) override;
    void stopButtonEvents() override;
    bool buttonEventsActive() const override;
    void readPendingButtonEvents() override;
    void beginSample() override;
    void endSample() override;
    QString logTag() const override;
    QString missingPermissionText() const override;

private:
    // The stream's report when it tells where the pointer is, this sample's if one runs.
    std::optional<StreamCursor::State> streamState();
    void noteSource(bool fromStream);

    X11PointerInput m_xwayland;
    EvdevButtonReader m_devices;
    CursorShapeMatcher m_shapes;
    int m_shapeCode = 0;
    bool m_sampling = false;
    bool m_sampleTaken = false;
    std::optional<StreamCursor::State> m_sampleState;
    std::optional<bool> m_loggedFromStream;
};

} // namespace MouseTrack
