// An Xlib error handler that lets a refused wake-up message pass. SDL sends messages to the
// program's window over a second X connection to wake its own event wait; one that arrives
// after the window is destroyed at exit is refused with BadWindow, and Xlib's default
// handler would report it when SDL closes that connection and end the process with status
// 1 instead of the program's own.
#include "platform/window/x11_errors.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <unistd.h>

#include <cstring>

namespace pc {
namespace {

XErrorHandler previous_handler = nullptr;

int HandleXError(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
  return previous_handler != nullptr ? previous_handler(display, error) : 0;
}

// Xlib ends the process when this returns; nothing of the display can be used any more,
// so the program leaves at once, without running the exit code that would talk to it.
int HandleLostDisplay(Display*) {
  static const char kMessage[] = "wormfield: the connection to the X display was lost\n";
  ssize_t ignored = write(STDERR_FILENO, kMessage, std::strlen(kMessage));
  (void)ignored;
  _exit(1);
}

}  // namespace

void EndOnLostDisplay() { XSetIOErrorHandler(HandleLostDisplay); }

void IgnoreStaleWakeups() {
  if (previous_handler == nullptr) previous_handler = XSetErrorHandler(HandleXError);
}

}  // namespace pc
