// The least a window can be asked to do for the game, to measure the window host against:
// a 640x480 window showing the field and the credit line, kept as pixels in the client, and
// at each half-second step only the two cells that changed (the worm's new head outline and
// the cell it left) sent to the X server, an XPutImage each, then a flush. Arrow keys steer
// (the worm waits for the first one), Esc or closing the window ends.
//   x11_floor
#include <X11/X.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

enum {
  kWidth = 640,
  kHeight = 480,
  kFieldLeft = 150,  // the green field's pixels, both axes, inclusive
  kFieldRight = 400,
  kCell = 10,  // pixels a side of one cell of the worm
  kCells = 25,
  kStepMs = 500,
};

static const char kText[] = "K\xe9sz\xedtette: Humbrelt";  // Latin-1, as the core font draws

static long long NowMs(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

static unsigned long Colour(Display* x, const char* name) {
  XColor shown, exact;
  if (!XAllocNamedColor(x, DefaultColormap(x, DefaultScreen(x)), name, &shown, &exact)) return 0;
  return shown.pixel;
}

// Paints the head's cell at (cell_x, cell_y) in the picture: green, with the black outline
// one pixel inside its edges when `head`.
static void PaintCell(XImage* picture, int cell_x, int cell_y, int head, unsigned long green,
                      unsigned long black) {
  const int left = kFieldLeft + cell_x * kCell, top = kFieldLeft + cell_y * kCell;
  for (int dy = 0; dy < kCell; ++dy) {
    for (int dx = 0; dx < kCell; ++dx) {
      const int ring = dx >= 1 && dy >= 1 && (dx == 1 || dx == 9 || dy == 1 || dy == 9);
      XPutPixel(picture, left + dx, top + dy, head && ring ? black : green);
    }
  }
}

static void PutCell(Display* x, Window w, GC gc, XImage* picture, int cell_x, int cell_y) {
  const int left = kFieldLeft + cell_x * kCell, top = kFieldLeft + cell_y * kCell;
  XPutImage(x, w, gc, picture, left, top, left, top, kCell, kCell);
}

int main(void) {
  Display* x = XOpenDisplay(NULL);
  if (x == NULL) {
    fprintf(stderr, "x11_floor: cannot open the X display\n");
    return 1;
  }
  const int screen = DefaultScreen(x);
  const unsigned long black = Colour(x, "black"), green = Colour(x, "#00aa00"),
                      white = Colour(x, "white");
  const Window w =
      XCreateSimpleWindow(x, RootWindow(x, screen), 0, 0, kWidth, kHeight, 0, black, black);
  XStoreName(x, w, "wormfield floor");
  const long pid = getpid();
  XChangeProperty(x, w, XInternAtom(x, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                  (const unsigned char*)&pid, 1);
  Atom close = XInternAtom(x, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(x, w, &close, 1);
  XSizeHints* hints = XAllocSizeHints();
  hints->flags = PMinSize | PMaxSize;
  hints->min_width = hints->max_width = kWidth;
  hints->min_height = hints->max_height = kHeight;
  XSetWMNormalHints(x, w, hints);
  XFree(hints);
  XSelectInput(x, w, KeyPressMask | ExposureMask);
  const GC gc = XCreateGC(x, w, 0, NULL);

  // The picture in the client: black, the field green.
  const int depth = DefaultDepth(x, screen);
  XImage* picture = XCreateImage(x, DefaultVisual(x, screen), (unsigned)depth, ZPixmap, 0, NULL,
                                 kWidth, kHeight, 32, 0);
  picture->data = malloc((size_t)(picture->bytes_per_line * kHeight));
  for (int py = 0; py < kHeight; ++py)
    for (int px = 0; px < kWidth; ++px) {
      const int in_field =
          px >= kFieldLeft && px <= kFieldRight && py >= kFieldLeft && py <= kFieldRight;
      XPutPixel(picture, px, py, in_field ? green : black);
    }
  XFontStruct* font = XQueryFont(x, XGContextFromGC(gc));
  const int ascent = font != NULL ? font->ascent : 8;
  XMapWindow(x, w);

  int head_x = 10, head_y = 10;  // the head's cell, counted from the field's corner
  int dx = 0, dy = 0;
  long long next = 0;  // the next step's time once the worm runs
  for (int open = 1; open;) {
    while (XPending(x)) {
      XEvent event;
      XNextEvent(x, &event);
      if (event.type == Expose) {
        const XExposeEvent* e = &event.xexpose;
        XPutImage(x, w, gc, picture, e->x, e->y, e->x, e->y, (unsigned)e->width,
                  (unsigned)e->height);
        if (e->count == 0) {
          XSetForeground(x, gc, white);
          XDrawString(x, w, gc, 400, 450 + ascent, kText, (int)sizeof kText - 1);
        }
      } else if (event.type == KeyPress) {
        const KeySym key = XLookupKeysym(&event.xkey, 0);
        const int was_running = dx != 0 || dy != 0;
        if (key == XK_Escape) open = 0;
        if (key == XK_Up) dx = 0, dy = -1;
        if (key == XK_Down) dx = 0, dy = 1;
        if (key == XK_Left) dx = -1, dy = 0;
        if (key == XK_Right) dx = 1, dy = 0;
        if (!was_running && (dx != 0 || dy != 0)) next = NowMs();  // the first step at once
      } else if (event.type == ClientMessage && (Atom)event.xclient.data.l[0] == close) {
        open = 0;
      }
    }
    const int running = dx != 0 || dy != 0;
    if (running && NowMs() >= next) {
      const int old_x = head_x, old_y = head_y;
      head_x = (head_x + dx + kCells) % kCells;  // round the field's edges
      head_y = (head_y + dy + kCells) % kCells;
      PaintCell(picture, old_x, old_y, 0, green, black);
      PaintCell(picture, head_x, head_y, 1, green, black);
      PutCell(x, w, gc, picture, old_x, old_y);
      PutCell(x, w, gc, picture, head_x, head_y);
      next += kStepMs;
    }
    XFlush(x);
    if (!open || XPending(x)) continue;
    long long wait = -1;
    if (running) wait = next > NowMs() ? next - NowMs() : 0;
    struct pollfd connection = {ConnectionNumber(x), POLLIN, 0};
    poll(&connection, 1, (int)wait);
  }
  if (font != NULL) XFreeFontInfo(NULL, font, 1);
  XDestroyImage(picture);  // frees the pixels too
  XFreeGC(x, gc);
  XCloseDisplay(x);
  return 0;
}
