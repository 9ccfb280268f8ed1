// Asking the terminal what it can show: whether it draws sixel or kitty graphics images, how
// many pixels it has, whether it tells Esc apart by the kitty keyboard protocol and draws
// whole frames by synchronized output, from its own answers to a few queries. The answers
// come whenever the link brings them, among the keys; nothing waits for them.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/terminal/pixels.h"

namespace pc::term {

// What the terminal told about itself; zero sizes are unknown.
struct TerminalAnswers {
  bool attributes = false;                  // it answered the device attributes query
  bool sixel = false;                       // its device attributes list sixel graphics
  bool kitty = false;                       // it accepted the kitty graphics query
  int sixel_width = 0, sixel_height = 0;    // the largest sixel image it takes
  int window_width = 0, window_height = 0;  // its text area in pixels
  int cell_width = 0, cell_height = 0;      // one character cell in pixels
  bool kitty_keyboard = false;              // it reported its kitty keyboard flags
  bool synchronized = false;                // it has synchronized output (mode 2026)
};

// What the terminal is asked: the images it shows (ask_images: the kitty graphics query
// unless !ask_kitty, the largest sixel image, the pixel sizes when ask_sizes), the kitty
// keyboard flags and synchronized output, and last the device attributes, which every
// terminal answers after all the queries before it.
std::string Queries(bool ask_images, bool ask_kitty, bool ask_sizes);
// Reads the replies found in bytes into answers. Returns how many device attributes
// replies were among them (the queries end with one); other bytes are skipped.
int ReadAnswers(std::string_view bytes, TerminalAnswers& answers);

// The terminal's character cell in pixels, from what the kernel and the terminal said about
// a terminal of columns × rows; zero when neither said.
struct CellSize {
  int width = 0, height = 0;
};
CellSize CellSizeOf(const TerminalAnswers& answers, int pixel_width, int pixel_height, int columns,
                    int rows);

// How the graphics screen is to be shown: as images where the terminal says it can show
// them (kitty's protocol first, for its exact colours), in one protocol, or in half-blocks.
enum class GraphicsChoice { kAuto, kSixel, kKitty, kBlocks };
// The protocol to draw images in; none: half-blocks.
std::optional<ImageProtocol> ChooseProtocol(GraphicsChoice choice, const TerminalAnswers& answers);
// The picture of the graphics screen for a terminal of columns × rows (and of pixel_width ×
// pixel_height pixels, 0 when the kernel does not know) that gave these answers; nullptr:
// half-blocks, also for a cell larger than kMaxCellPixels.
std::unique_ptr<PixelScreen> PixelScreenFor(GraphicsChoice choice, const TerminalAnswers& answers,
                                            int columns, int rows, int pixel_width,
                                            int pixel_height);

}  // namespace pc::term
