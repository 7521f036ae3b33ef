#pragma once
// The application window: one GTK window holding a WebKitGTK web view that
// shows the embedded interface on the kobel:// scheme and talks to C++ through
// the "kobel" script message handler.

namespace kobel::hote {

// Opens the window and runs until it is closed. Returns the process exit code;
// a start-up failure prints its French message on stderr and returns 1.
int lancerFenetre();

}  // namespace kobel::hote
