// The least a terminal can be asked to do for the game, to measure the terminal host
// against: the field in half-blocks once, then at each half-second step only the terminal
// cells that changed (the worm's new head outline and the cell it left), each reached by
// the shortest cursor motion and written with only the colours it does not have yet, in one
// write. It picks the finest block size that fits the terminal, as the host does. Arrow keys
// steer (the worm waits for the first one), Esc, q or Ctrl-C end.
//   terminal_floor
#include <errno.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

enum {
  kFieldLeft = 150,  // the green field's pixels, both axes, inclusive
  kFieldRight = 400,
  kCell = 10,  // pixels a side of one cell of the worm
  kCells = 25,
  kTextX = 400,  // the credit line's top-left pixel
  kTextY = 450,
  kTextLength = 20,
  kBlack = 0,
  kGreen = 2,
  kWhite = 15,
  kStepMs = 500,
  kUnknown = -1,
};

static const char kText[] = "K\xc3\xa9sz\xc3\xadtette: Humbrelt";

// ---------------------------------------------------------------------------------------
// The picture: the field, and the head's outline in its cell

static int head_x = 10, head_y = 10;  // the head's cell, counted from the field's corner
static int head_shown;                // the head is first drawn at the first step

static int OnOutline(int x, int y) {
  if (!head_shown) return 0;
  const int left = kFieldLeft + head_x * kCell, top = kFieldLeft + head_y * kCell;
  const int dx = x - left, dy = y - top;
  if (dx < 1 || dx > 9 || dy < 1 || dy > 9) return 0;
  return dx == 1 || dx == 9 || dy == 1 || dy == 9;
}

static int InField(int x, int y) {
  return x >= kFieldLeft && x <= kFieldRight && y >= kFieldLeft && y <= kFieldRight;
}

// The colour a block of the picture shows: the outline where any of its pixels is on it,
// else the field where any is in it, else the black screen.
static int BlockColour(int x0, int y0, int block) {
  int field = 0;
  for (int y = y0; y < y0 + block; ++y) {
    for (int x = x0; x < x0 + block; ++x) {
      if (!InField(x, y)) continue;
      if (OnOutline(x, y)) return kBlack;
      field = 1;
    }
  }
  return field ? kGreen : kBlack;
}

// ---------------------------------------------------------------------------------------
// The layout: block size, where the picture sits in the terminal

static int block = 10;       // pixels a side of a block; two blocks a terminal cell
static int columns0, rows0;  // the terminal cell of the picture's top-left block
static int layout_columns, layout_rows;
static int screen_columns, screen_rows;

static int CeilDiv(int a, int b) { return (a + b - 1) / b; }

// The finest block size at which the field and the credit line fit; the coarsest if none.
static void ChooseLayout(void) {
  static const int kBlocks[] = {1, 2, 5, 10};
  for (size_t i = 0; i < sizeof kBlocks / sizeof kBlocks[0]; ++i) {
    block = kBlocks[i];
    const int field = CeilDiv(kFieldRight + 1 - kFieldLeft, block);
    const int text_column = (kTextX - kFieldLeft) / block + kTextLength;
    const int text_row = (kTextY - kFieldLeft) / block / 2 + 1;
    layout_columns = field > text_column ? field : text_column;
    layout_rows = CeilDiv(field, 2) > text_row ? CeilDiv(field, 2) : text_row;
    if (layout_columns <= screen_columns && layout_rows <= screen_rows) break;
  }
  columns0 = screen_columns > layout_columns ? (screen_columns - layout_columns) / 2 : 0;
  rows0 = screen_rows > layout_rows ? (screen_rows - layout_rows) / 2 : 0;
}

// ---------------------------------------------------------------------------------------
// Output: one buffer a frame, the cursor and colours the terminal has

static char out[1 << 20];
static size_t out_length;
static int cursor_row = kUnknown, cursor_column = kUnknown;
static int shown_fg = kUnknown, shown_bg = kUnknown;
static unsigned char* shown;  // per layout cell: upper colour * 16 + lower, 0xFF unknown

static void Put(const char* bytes, size_t n) {
  if (out_length + n > sizeof out) return;  // never: a frame is a few kilobytes
  memcpy(out + out_length, bytes, n);
  out_length += n;
}
static void PutText(const char* text) { Put(text, strlen(text)); }

static void Flush(void) {
  size_t done = 0;
  while (done < out_length) {
    const ssize_t n = write(STDOUT_FILENO, out + done, out_length - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) exit(1);
    done += (size_t)n;
  }
  out_length = 0;
}

// One relative move along an axis: "\b" or nothing where they do, else CSI n letter.
static void Relative(char* motion, size_t size, int delta, char forward, char backward) {
  if (delta == 0) {
    motion[0] = '\0';
  } else if (delta == -1 && backward == 'D') {
    snprintf(motion, size, "\b");
  } else if (delta == 1 && forward == 'B') {
    snprintf(motion, size, "\n");  // raw mode: a line feed keeps the column
  } else if (delta == 1 || delta == -1) {
    snprintf(motion, size, "\033[%c", delta > 0 ? forward : backward);
  } else {
    snprintf(motion, size, "\033[%d%c", delta > 0 ? delta : -delta, delta > 0 ? forward : backward);
  }
}

// The shortest of: staying, relative moves, a carriage return and a move right, an
// absolute position.
static void MoveTo(int row, int column) {
  if (row == cursor_row && column == cursor_column) return;
  char best[32], vertical[16], horizontal[16], candidate[40];
  if (column == 0) {
    snprintf(best, sizeof best, "\033[%dH", row + 1);
  } else {
    snprintf(best, sizeof best, "\033[%d;%dH", row + 1, column + 1);
  }
  if (cursor_row != kUnknown) {
    Relative(vertical, sizeof vertical, row - cursor_row, 'B', 'A');
    Relative(horizontal, sizeof horizontal, column - cursor_column, 'C', 'D');
    snprintf(candidate, sizeof candidate, "%s%s", vertical, horizontal);
    if (strlen(candidate) < strlen(best)) snprintf(best, sizeof best, "%s", candidate);
    Relative(horizontal, sizeof horizontal, column, 'C', 'D');
    snprintf(candidate, sizeof candidate, "%s\r%s", vertical, horizontal);
    if (strlen(candidate) < strlen(best)) snprintf(best, sizeof best, "%s", candidate);
  }
  PutText(best);
  cursor_row = row;
  cursor_column = column;
}

static int AnsiColour(int colour) {
  static const int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kAnsi[colour & 7] + (colour & 8 ? 60 : 0);
}

// The escape sequence that sets the colours differing from the terminal's, into `sgr`;
// kUnknown leaves one as it is. Returns its length.
static size_t ColoursFor(int fg, int bg, char sgr[32]) {
  int parts = 0;
  snprintf(sgr, 32, "\033[");
  if (fg != kUnknown && fg != shown_fg) {
    snprintf(sgr + strlen(sgr), 32 - strlen(sgr), "%d", 30 + AnsiColour(fg));
    ++parts;
  }
  if (bg != kUnknown && bg != shown_bg) {
    snprintf(sgr + strlen(sgr), 32 - strlen(sgr), "%s%d", parts ? ";" : "", 40 + AnsiColour(bg));
    ++parts;
  }
  if (parts == 0)
    sgr[0] = '\0';
  else
    snprintf(sgr + strlen(sgr), 32 - strlen(sgr), "m");
  return strlen(sgr);
}

// Writes one glyph in the given colours, setting only those that differ.
static void PutGlyph(const char* glyph, int fg, int bg) {
  char sgr[32];
  ColoursFor(fg, bg, sgr);
  PutText(sgr);
  PutText(glyph);
  if (fg != kUnknown) shown_fg = fg;
  if (bg != kUnknown) shown_bg = bg;
}

// Writes one glyph at the cursor; the cursor then stands on the next cell, or nowhere known
// after the last column.
static void Advance(void) {
  if (++cursor_column >= screen_columns) cursor_row = cursor_column = kUnknown;
}

// Brings the terminal cell of the layout at (column, row) up to date.
static void DrawCell(int column, int row) {
  const int x = kFieldLeft + column * block, y = kFieldLeft + 2 * row * block;
  const int upper = BlockColour(x, y, block), lower = BlockColour(x, y + block, block);
  unsigned char* cell = &shown[row * layout_columns + column];
  const unsigned char now = (unsigned char)(upper * 16 + lower);
  if (*cell == now) return;
  *cell = now;
  MoveTo(rows0 + row, columns0 + column);
  // Of the glyphs that show the two blocks, the one needing the fewest bytes of colours.
  char sgr[32];
  if (upper == lower) {
    if (1 + ColoursFor(kUnknown, upper, sgr) <= 3 + ColoursFor(upper, kUnknown, sgr)) {
      PutGlyph(" ", kUnknown, upper);
    } else {
      PutGlyph("\xe2\x96\x88", upper, kUnknown);  // the full block
    }
  } else if (ColoursFor(upper, lower, sgr) <= ColoursFor(lower, upper, sgr)) {
    PutGlyph("\xe2\x96\x80", upper, lower);  // the upper half block
  } else {
    PutGlyph("\xe2\x96\x84", lower, upper);  // the lower half block
  }
  Advance();
}

// Adds the layout cells that the head's cell at (cell_x, cell_y) covers to the list.
static int CellsOf(int cell_x, int cell_y, int* cells, int count) {
  const int x = cell_x * kCell, y = cell_y * kCell;
  for (int row = y / block / 2; row <= (y + kCell - 1) / block / 2; ++row)
    for (int column = x / block; column <= (x + kCell - 1) / block; ++column)
      cells[count++] = row * layout_columns + column;
  return count;
}

static int ByPlace(const void* a, const void* b) { return *(const int*)a - *(const int*)b; }

// Brings the cells of two of the head's cells up to date, in the order they sit on the
// screen, so that each motion is the shortest.
static void DrawCellsOf(int x1, int y1, int x2, int y2) {
  int cells[2 * 6 * 10];  // the most cells one of the head's cells covers, twice
  int count = CellsOf(x2, y2, cells, CellsOf(x1, y1, cells, 0));
  qsort(cells, (size_t)count, sizeof cells[0], ByPlace);
  for (int i = 0; i < count; ++i)
    if (i == 0 || cells[i] != cells[i - 1])
      DrawCell(cells[i] % layout_columns, cells[i] / layout_columns);
}

// The whole picture on a cleared screen: the field and the credit line.
static void DrawAll(void) {
  PutText("\033[?1049h\033[?25l\033[0;40m\033[2J");
  shown_fg = kUnknown;
  shown_bg = kBlack;
  cursor_row = cursor_column = kUnknown;
  memset(shown, kBlack * 16 + kBlack, (size_t)(layout_columns * layout_rows));
  // The text first: the field then leaves black on green in force, in which each of the
  // worm's cells is written without a change of colours.
  MoveTo(rows0 + (kTextY - kFieldLeft) / block / 2, columns0 + (kTextX - kFieldLeft) / block);
  PutGlyph(kText, kWhite, kBlack);
  for (int i = 0; i < kTextLength; ++i) Advance();
  for (int row = 0; row < layout_rows; ++row)
    for (int column = 0; column < layout_columns; ++column) DrawCell(column, row);
}

// ---------------------------------------------------------------------------------------
// The terminal in raw mode, and the loop

static struct termios saved;

static void Restore(void) {
  PutText("\033[0m\033[?25h\033[?1049l");
  Flush();
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
}

static long long NowMs(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

// Reads what keys there are: 1 to go on, 0 to end. An arrow sets the direction.
static int ReadKeys(int* dx, int* dy) {
  char keys[64];
  const ssize_t n = read(STDIN_FILENO, keys, sizeof keys);
  if (n <= 0) return n < 0 && errno == EINTR;
  if (n == 1 && keys[0] == '\033') return 0;  // a lone Esc
  for (ssize_t i = 0; i < n; ++i) {
    if (keys[i] == 'q' || keys[i] == 3) return 0;
    if (keys[i] != '\033' || i + 2 >= n || (keys[i + 1] != '[' && keys[i + 1] != 'O')) continue;
    switch (keys[i + 2]) {
      case 'A':
        *dx = 0, *dy = -1;
        break;
      case 'B':
        *dx = 0, *dy = 1;
        break;
      case 'C':
        *dx = 1, *dy = 0;
        break;
      case 'D':
        *dx = -1, *dy = 0;
        break;
      default:
        break;
    }
    i += 2;
  }
  return 1;
}

int main(void) {
  struct winsize size;
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) < 0 || size.ws_col == 0 || size.ws_row == 0) {
    fprintf(stderr, "terminal_floor: not a terminal of known size\n");
    return 1;
  }
  screen_columns = size.ws_col;
  screen_rows = size.ws_row;
  ChooseLayout();
  shown = malloc((size_t)(layout_columns * layout_rows));
  if (shown == NULL || tcgetattr(STDIN_FILENO, &saved) < 0) return 1;
  struct termios raw = saved;
  cfmakeraw(&raw);  // no echo, no line editing, no signals from keys, no output processing
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw);

  DrawAll();
  Flush();
  int dx = 0, dy = 0;
  long long next = 0;  // the next step's time once the worm runs
  for (;;) {
    const int running = dx != 0 || dy != 0;
    long long wait = -1;
    if (running) wait = next > NowMs() ? next - NowMs() : 0;
    struct pollfd input = {STDIN_FILENO, POLLIN, 0};
    const int ready = poll(&input, 1, (int)wait);
    if (ready > 0) {
      if (!ReadKeys(&dx, &dy)) break;
      if (!running && (dx != 0 || dy != 0)) next = NowMs();  // the first step at once
      continue;
    }
    if (ready < 0 || !running || NowMs() < next) continue;
    const int old_x = head_x, old_y = head_y;
    head_x = (head_x + dx + kCells) % kCells;  // round the field's edges
    head_y = (head_y + dy + kCells) % kCells;
    head_shown = 1;
    DrawCellsOf(old_x, old_y, head_x, head_y);
    Flush();
    next += kStepMs;
  }
  Restore();
  free(shown);
  return 0;
}
