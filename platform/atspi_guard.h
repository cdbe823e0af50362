#pragma once
// A guard in front of Qt's AT-SPI bridge (platform internal): it answers the requests of an
// assistive technology that the bridge of Qt 6.4 cannot survive, and hands every other one on
// to the bridge unchanged.
//
// - The bridge takes every call of org.freedesktop.DBus.Properties to be a Get or a Set and
//   reads its second argument, which GetAll does not have: it reads past the end of the
//   argument list and the program dies (segmentation fault), whatever the object. Tools that
//   fetch all properties at once (GDBus proxies, zbus, busctl) send GetAll. Here only Get (ss)
//   and Set (ssv) reach the bridge; GetAll is answered NotSupported, so that the client asks
//   for each property with Get, and any other Properties call is refused as invalid.
// - Text.GetTextAtOffset of an edit, for the word or the sentence at the end of its text (where
//   the caret stands after typing): Qt's textAtOffset looks for the next boundary after the
//   last one for ever, and the program hangs. The guard answers as Qt does for the character
//   there: nothing (empty, -1, -1).
//
// The bridge serves every object under one path of its connection to the accessibility bus; the
// guard takes that place and keeps the bridge as its parent, so the two live and die together.

class QDBusConnection;

namespace orvanto {

// Where the bridge serves the objects: AT-SPI's path prefix of a toolkit's accessibles.
inline constexpr char kAtSpiAccessiblePath[] = "/org/a11y/atspi/accessible";

// Puts the guard in front of the bridge registered at kAtSpiAccessiblePath on `connection`.
// False when no bridge is registered there; true when the guard stands there (already or now).
bool GuardAtSpiBridge(const QDBusConnection& connection);

// Guards Qt's own bridge each time accessibility becomes active. Once per run, before the
// event loop first runs; later calls do nothing.
void InstallAtSpiGuard();

}  // namespace orvanto
