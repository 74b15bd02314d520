#pragma once

#include <QImage>
#include <QRect>
#include <QString>

#include <xcb/xcb.h>

#include <memory>
#include <optional>
#include <vector>

class XcbConnection;

// The top-level windows of the X screen (window-manager frames, or the windows themselves
// where nobody frames them), redirected with XComposite for as long as this object lives, so
// that each keeps its own pixmap: a window's picture then shows its own pixels even where
// other windows cover it.
class CompositeWindowStack
{
public:
    struct TopLevel
    {
        xcb_window_t window = 0;
        QRect rect; // inside the border, in root coordinates
        xcb_visualid_t visual = 0;
    };

    // Null with a message when the server has no Composite extension.
    static std::unique_ptr<CompositeWindowStack> create(std::shared_ptr<XcbConnection> connection,
                                                        QString* errorText);
    ~CompositeWindowStack();

    CompositeWindowStack(const CompositeWindowStack&) = delete;
    CompositeWindowStack& operator=(const CompositeWindowStack&) = delete;

    // Where a window lies in root coordinates and whether it is shown; nothing when it is
    // gone. Needs no redirection.
    struct Placement
    {
        QRect rect;
        bool viewable = false;
    };
    static std::optional<Placement> placement(XcbConnection& connection, xcb_window_t window);

    // The viewable top-level windows, bottom first; read again only after the root's
    // children changed.
    const std::vector<TopLevel>& mappedTopLevels();
    // Counts the times the stack was read again: what was found in it holds until this changes.
    quint64 readings() const { return m_readings; }
    // The child of the root window that holds window (its frame), 0 when window is gone.
    xcb_window_t topLevelOf(xcb_window_t window);
    // The pixels of window alone, read from its frame's Composite pixmap; null when the
    // window is gone or not shown.
    QImage windowImage(xcb_window_t window);

private:
    explicit CompositeWindowStack(std::shared_ptr<XcbConnection> connection);

    std::vector<TopLevel> readMappedTopLevels();

    std::shared_ptr<XcbConnection> m_connection;
    std::optional<quint64> m_stackChanges; // the count m_stack was read at
    quint64 m_readings = 0;
    std::vector<TopLevel> m_stack;
};
