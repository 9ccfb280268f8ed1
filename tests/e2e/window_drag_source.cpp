// Another X client dragging onto a window, for the end-to-end tests: a drop of file names as
// a file manager makes it (XDND), or a drag whose source window is already gone.
//
// usage: window_drag_source WINDOW-ID gone-source
//        window_drag_source WINDOW-ID drop NAMES DROPS
#include <X11/Xlib.h>
#include <poll.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr long kXdndVersion = 5;

struct Atoms {
  Atom enter, position, status, drop, finished, selection, action_copy, uri_list;
  explicit Atoms(Display* d)
      : enter(XInternAtom(d, "XdndEnter", False)),
        position(XInternAtom(d, "XdndPosition", False)),
        status(XInternAtom(d, "XdndStatus", False)),
        drop(XInternAtom(d, "XdndDrop", False)),
        finished(XInternAtom(d, "XdndFinished", False)),
        selection(XInternAtom(d, "XdndSelection", False)),
        action_copy(XInternAtom(d, "XdndActionCopy", False)),
        uri_list(XInternAtom(d, "text/uri-list", False)) {}
};

void Send(Display* display, Window target, Atom type, long l0, long l1, long l2, long l3, long l4) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = target;
  event.xclient.message_type = type;
  event.xclient.format = 32;
  long data[5] = {l0, l1, l2, l3, l4};
  std::memcpy(event.xclient.data.l, data, sizeof data);
  XSendEvent(display, target, False, NoEventMask, &event);
  XFlush(display);
}

// The next event, or false after five seconds without one.
bool NextEvent(Display* display, XEvent& event) {
  while (XPending(display) == 0) {
    pollfd wait{ConnectionNumber(display), POLLIN, 0};
    if (poll(&wait, 1, 5000) <= 0) return false;
  }
  XNextEvent(display, &event);
  return true;
}

// One drag and drop of `uris` from source onto target; false when the target did not take it
// to the end.
bool DropOnce(Display* display, const Atoms& atoms, Window source, Window target,
              const std::string& uris) {
  XSetSelectionOwner(display, atoms.selection, source, CurrentTime);
  Send(display, target, atoms.enter, static_cast<long>(source), kXdndVersion << 24,
       static_cast<long>(atoms.uri_list), 0, 0);
  Send(display, target, atoms.position, static_cast<long>(source), 0, (100 << 16) | 100,
       CurrentTime, static_cast<long>(atoms.action_copy));
  XEvent event;
  bool dropped = false;
  while (NextEvent(display, event)) {
    if (event.type == ClientMessage && event.xclient.message_type == atoms.status && !dropped) {
      dropped = true;
      Send(display, target, atoms.drop, static_cast<long>(source), 0, CurrentTime, 0, 0);
    } else if (event.type == SelectionRequest) {
      const XSelectionRequestEvent& request = event.xselectionrequest;
      XEvent reply{};
      reply.xselection.type = SelectionNotify;
      reply.xselection.requestor = request.requestor;
      reply.xselection.selection = request.selection;
      reply.xselection.target = request.target;
      reply.xselection.time = request.time;
      reply.xselection.property = request.property;
      XChangeProperty(display, request.requestor, request.property, request.target, 8,
                      PropModeReplace, reinterpret_cast<const unsigned char*>(uris.data()),
                      static_cast<int>(uris.size()));
      XSendEvent(display, request.requestor, False, NoEventMask, &reply);
      XFlush(display);
    } else if (event.type == ClientMessage && event.xclient.message_type == atoms.finished) {
      return true;
    }
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const bool gone_source = argc == 3 && std::strcmp(argv[2], "gone-source") == 0;
  const bool drop = argc == 5 && std::strcmp(argv[2], "drop") == 0;
  if (!gone_source && !drop) {
    std::fprintf(stderr,
                 "usage: window_drag_source WINDOW-ID gone-source\n"
                 "       window_drag_source WINDOW-ID drop NAMES DROPS\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "window_drag_source: cannot open the X display\n");
    return 1;
  }
  const Window target = std::strtoul(argv[1], nullptr, 0);
  const Atoms atoms(display);
  Window source = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  int status = 0;
  if (gone_source) {
    // The source says it offers more than three types, so the target reads their list from
    // the source window, which is destroyed first.
    XDestroyWindow(display, source);
    XSync(display, False);
    Send(display, target, atoms.enter, static_cast<long>(source), (kXdndVersion << 24) | 1,
         static_cast<long>(atoms.uri_list), 0, 0);
    XSync(display, False);
  } else {
    std::string uris;
    const int names = std::atoi(argv[3]);
    for (int i = 0; i < names; ++i)
      uris += "file:///tmp/wormfield-drop/a-file-name-that-is-long-enough-to-show-a-leak-" +
              std::to_string(i) + ".txt\r\n";
    const int drops = std::atoi(argv[4]);
    for (int i = 0; i < drops && status == 0; ++i)
      if (!DropOnce(display, atoms, source, target, uris)) {
        std::fprintf(stderr, "window_drag_source: drop %d was not finished\n", i + 1);
        status = 1;
      }
    XDestroyWindow(display, source);
  }
  XCloseDisplay(display);
  return status;
}
