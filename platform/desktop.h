#pragma once
// What this desktop lets a program do with its top-level windows, for the window commands of
// the system menu: a command that cannot work here is offered greyed rather than doing nothing.

namespace orvanto {

struct WindowCommandSupport {
  bool move = true;      // the program may place its windows (Wayland keeps that to itself)
  bool minimize = true;  // something iconifies windows: on X11, a window manager
  bool maximize = true;  // likewise
};

// Asked each time the system menu opens, since a window manager may start or stop while the
// program runs. On X11 a few round trips to the server; elsewhere nothing is asked.
WindowCommandSupport SupportedWindowCommands();

}  // namespace orvanto
