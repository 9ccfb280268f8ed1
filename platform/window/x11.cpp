// The window host's own talk with X. X errors about windows must not end the program through
// Xlib's default handler, which prints a raw dump and exits: SDL wakes its own event wait
// with messages to the program's window, and one that arrives after the window is destroyed
// at exit is refused; other clients name windows of theirs that may be gone by the time SDL
// asks about them (a drag's source window); and when another program destroys the window,
// every later request about it is refused, which the host turns into one clear line and
// status 1.
#include "platform/window/x11.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/host.h"

namespace pc::window {
namespace {

XErrorHandler previous_handler = nullptr;
unsigned long watched_window = 0;
bool watched_gone = false;
// While the host reads properties of windows that may be gone (a window manager's), their
// errors only say so.
bool probing = false;
bool probe_failed = false;

int HandleXError(Display* display, XErrorEvent* error) {
  if (probing) {
    probe_failed = true;
    return 0;
  }
  bool no_such_window = error->error_code == BadWindow || error->error_code == BadDrawable;
  if (watched_window != 0 && error->resourceid == watched_window && no_such_window) {
    watched_gone = true;
    return 0;
  }
  // Once the window is gone, SDL's requests about what hung on it fail as well.
  if (watched_gone) return 0;
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
  // A window that is not the program's: another client's, gone before SDL asked about it.
  if (no_such_window) {
    static bool said = false;
    if (!said) {
      said = true;
      std::fprintf(stderr,
                   "wormfield: ignoring X errors about windows of other programs (window 0x%lx "
                   "is gone)\n",
                   error->resourceid);
    }
    return 0;
  }
  return previous_handler != nullptr ? previous_handler(display, error) : 0;
}

// Xlib ends the process when this returns; nothing of the display can be used any more,
// so the program leaves at once, without running the exit code that would talk to it: the
// one failure of a host that main cannot be left to print.
int HandleLostDisplay(Display*) {
  static const char kMessage[] = "wormfield: the connection to the X display was lost\n";
  ssize_t ignored = write(STDERR_FILENO, kMessage, std::strlen(kMessage));
  (void)ignored;
  _exit(kExitFailure);
}

Display* DisplayOf(const XWindow& window) { return static_cast<Display*>(window.display); }

// One property of a window as a list of 32-bit items of the given type; empty when the
// window or the property is not there.
std::vector<unsigned long> Property(Display* display, Window window, const char* name, Atom type) {
  std::vector<unsigned long> items;
  XSync(display, False);
  probing = true;
  probe_failed = false;
  Atom actual_type = None;
  int format = 0;
  unsigned long count = 0, left = 0;
  unsigned char* data = nullptr;
  int got = XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 4096, False,
                               type, &actual_type, &format, &count, &left, &data);
  XSync(display, False);
  probing = false;
  if (got == Success && !probe_failed && actual_type == type && format == 32 && data != nullptr) {
    auto* values = reinterpret_cast<unsigned long*>(data);  // Xlib gives 32-bit items as longs
    items.assign(values, values + count);
  }
  if (data != nullptr) XFree(data);
  return items;
}

}  // namespace

std::optional<XWindow> XWindowOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
    return std::nullopt;
  return XWindow{info.info.x11.display, info.info.x11.window};
}

void WatchXErrors() {
  if (previous_handler == nullptr) previous_handler = XSetErrorHandler(HandleXError);
}

void EndOnLostDisplay() { XSetIOErrorHandler(HandleLostDisplay); }

void WatchWindow(unsigned long id) {
  // A window made anew is watched afresh; once the program lets its window go, what SDL
  // still asks about the windows that hung on it may fail as before.
  if (id != 0) watched_gone = false;
  watched_window = id;
}

bool DisplayAnswers(const char* name, int timeout_ms) {
  // Xlib waits for ever for a server that takes the connection and says nothing; a child
  // process tries it instead, and is given up on after the timeout.
  int ready[2];
  if (pipe2(ready, O_CLOEXEC) != 0) return true;  // then SDL alone finds out
  const pid_t child = fork();
  if (child < 0) {
    close(ready[0]);
    close(ready[1]);
    return true;
  }
  if (child == 0) {
    close(ready[0]);
    Display* display = XOpenDisplay(name);
    const char answered = display != nullptr ? 1 : 0;
    ssize_t ignored = write(ready[1], &answered, 1);
    (void)ignored;
    _exit(0);
  }
  close(ready[1]);
  pollfd wait{ready[0], POLLIN, 0};
  int got = 0;
  do {
    got = poll(&wait, 1, timeout_ms);
  } while (got < 0 && errno == EINTR);
  // A server that refused the connection answered as well: SDL then says what it says.
  const bool answered = got > 0;
  close(ready[0]);
  if (!answered) kill(child, SIGKILL);
  while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
  return answered;
}

bool WatchedWindowGone() { return watched_gone; }

bool WindowManagerDoesFullscreen(const XWindow& window) {
  Display* display = DisplayOf(window);
  Window root = DefaultRootWindow(display);
  // A running window manager names its check window on the root, and the check window
  // names itself; a name left behind by one that ended names a window that is gone.
  std::vector<unsigned long> check = Property(display, root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
  if (check.empty() || Property(display, check[0], "_NET_SUPPORTING_WM_CHECK", XA_WINDOW) != check)
    return false;
  Atom fullscreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
  for (unsigned long atom : Property(display, root, "_NET_SUPPORTED", XA_ATOM))
    if (atom == fullscreen) return true;
  return false;
}

bool ServerHasDirectRendering(const XWindow& window) {
  int opcode = 0, event = 0, error = 0;
  Display* display = DisplayOf(window);
  return XQueryExtension(display, "DRI3", &opcode, &event, &error) ||
         XQueryExtension(display, "DRI2", &opcode, &event, &error);
}

void SetMinimumSize(const XWindow& window, int width, int height) {
  Display* display = DisplayOf(window);
  XSizeHints* hints = XAllocSizeHints();
  if (hints == nullptr) return;
  long supplied = 0;
  if (XGetWMNormalHints(display, window.id, hints, &supplied) == 0) hints->flags = 0;
  hints->min_width = width;
  hints->min_height = height;
  hints->flags |= PMinSize;
  XSetWMNormalHints(display, window.id, hints);
  XFree(hints);
  XFlush(display);
}

std::optional<SDL_Point> WindowSize(const XWindow& window) {
  Window root = None;
  int x = 0, y = 0;
  unsigned int width = 0, height = 0, border = 0, depth = 0;
  if (XGetGeometry(DisplayOf(window), window.id, &root, &x, &y, &width, &height, &border, &depth) ==
      0)
    return std::nullopt;
  return SDL_Point{static_cast<int>(width), static_cast<int>(height)};
}

bool WaitForX(const XWindow& window, int wake_fd, int timeout_ms) {
  Display* display = DisplayOf(window);
  if (XEventsQueued(display, QueuedAfterFlush) > 0) return true;
  pollfd fds[] = {{ConnectionNumber(display), POLLIN, 0}, {wake_fd, POLLIN, 0}};
  const int got = poll(fds, wake_fd >= 0 ? 2 : 1, timeout_ms);
  if (got < 0) return true;  // a signal: SDL turns it into its event
  if ((fds[1].revents & POLLIN) != 0) {
    std::uint64_t count = 0;
    ssize_t ignored = read(wake_fd, &count, sizeof count);
    (void)ignored;
  }
  return got > 0;
}

XNotice ReadXEvent(const SDL_SysWMmsg& message, const XWindow& window) {
  if (message.subsystem != SDL_SYSWM_X11) return {};
  const XEvent& event = message.msg.x11.event;
  if (event.type == ConfigureNotify && event.xconfigure.window == window.id)
    return {XNotice::Kind::kResized, event.xconfigure.width, event.xconfigure.height};
  if (event.type == DestroyNotify && event.xdestroywindow.window == window.id)
    return {XNotice::Kind::kDestroyed};
  return {};
}

}  // namespace pc::window
