// What the window host asks of X itself, beside SDL: X errors that must not end the program
// (or must end it with one clear line), the window manager's abilities, the window's size
// hints and the size its window really has.
#pragma once

#include <SDL.h>  // IWYU pragma: keep (the parts of SDL are included through it)

#include <optional>

namespace pc::window {

// SDL's X connection and the X window of an SDL window.
struct XWindow {
  void* display = nullptr;  // Xlib's Display
  unsigned long id = 0;     // Xlib's Window
};

// The X window of an SDL window; none when SDL shows it by other means than X11.
std::optional<XWindow> XWindowOf(SDL_Window* window);

// Called before SDL opens its X connections: lets the harmless errors pass and notices the
// errors that say the program's window was destroyed; every other X error goes to the
// handler that was there before.
void WatchXErrors();
// Called once the window is open: losing the X connection (the server ended or the link
// broke) ends the program with kExitFailure and one line on stderr instead of Xlib's.
void EndOnLostDisplay();
// Called with the window the program shows (again after SDL makes it anew, with 0 before the
// program destroys it itself): X errors about that window mean another program destroyed it.
// Errors about windows the program does not show are ignored, the first of them named on
// stderr.
void WatchWindow(unsigned long id);
// Called before SDL opens the display: whether the X server of the display named (nullptr:
// DISPLAY) answers a connection within timeout_ms, as a hung or stopped one never does.
bool DisplayAnswers(const char* name, int timeout_ms);
// True once an X error said the watched window no longer exists.
bool WatchedWindowGone();

// Whether a window manager runs that can make a window fill the screen.
bool WindowManagerDoesFullscreen(const XWindow& window);
// Whether the X server renders with a graphics card for its clients (direct rendering).
bool ServerHasDirectRendering(const XWindow& window);
// Asks window managers to keep the window at least width × height.
void SetMinimumSize(const XWindow& window, int width, int height);
// The window's size as the X server has it; none when it cannot be read.
std::optional<SDL_Point> WindowSize(const XWindow& window);

// Sends the requests made so far and sleeps until X has events for the program (read
// already or waiting on the connection), wake_fd is readable (then it is read empty), a
// signal comes or timeout_ms have passed (negative: no end). False when the time ran out
// with nothing to take.
bool WaitForX(const XWindow& window, int wake_fd, int timeout_ms);

// What an X event that SDL passed on says of the window.
struct XNotice {
  enum class Kind { kNone, kResized, kDestroyed };
  Kind kind = Kind::kNone;
  int width = 0, height = 0;  // for kResized
};
XNotice ReadXEvent(const SDL_SysWMmsg& message, const XWindow& window);

}  // namespace pc::window
