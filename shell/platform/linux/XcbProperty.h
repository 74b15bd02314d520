#pragma once

#include <QByteArray>
#include <QList>

#include <xcb/xcb.h>

// Atoms and 32-bit window properties, read synchronously on Qt's own X connection.
namespace XcbProperty {
// The display's connection; null when the program does not run on X11.
xcb_connection_t* connection();
xcb_atom_t atom(xcb_connection_t* connection, const QByteArray& name);
// The values of a property of 32-bit items of that type; empty when it is not set.
QList<uint32_t> read32(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type);
}
