// An Xlib error handler that lets the wake-up message to a closed window pass.
#include "platform/window/x11_errors.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>

namespace pc {
namespace {

XErrorHandler previous_handler = nullptr;

int HandleXError(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
  return previous_handler != nullptr ? previous_handler(display, error) : 0;
}

}  // namespace

void IgnoreStaleWakeups() {
  if (previous_handler == nullptr) previous_handler = XSetErrorHandler(HandleXError);
}

}  // namespace pc
