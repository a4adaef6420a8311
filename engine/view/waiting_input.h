#pragma once
// The look at waiting input that a long paint makes (GxWindow::interruptCheck):
// a wheel turn or navigation key the window system has taken but the program has
// not handled yet. Qt cannot show its queue without handling it, so on X11 the
// look goes through an X connection of the engine's own (platform/xinput); on
// other platforms nothing is seen to wait and paints run to their end.

#include "engine/view/window.h"

/// What waits for the window's view now; kKeepDrawing for a hidden window, off
/// the widget thread or without X11.
GxWindow::Interrupt LookForWaitingInput(GxWindow* window);

/// Sets the window's interrupt check, and on X11 starts watching the input; the
/// watching ends when the last view window goes.
void InstallWaitingInputCheck(GxWindow& window);

/// Ends the watching: the engine's filter and notifier leave the application and
/// the X connection closes (the last view gone, the library unloaded).
void StopWatchingInput();
/// True while the input is watched.
bool WatchingInput();
