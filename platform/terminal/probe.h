// Asking the terminal what it can show: whether it draws sixel or kitty graphics images and
// how many pixels it has, from its own answers to a few queries, read with a short timeout.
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
};

// The first round of queries: the kitty graphics query (ask_kitty), the pixel sizes when the
// kernel does not know them (ask_sizes), and the device attributes, which every terminal
// answers last.
std::string FirstQueries(bool ask_kitty, bool ask_sizes);
// The second round, for a sixel terminal: the largest sixel image, then device attributes.
std::string SixelQueries();
// Reads the replies found in bytes into answers. Returns how many device attributes
// replies were among them (each round ends with one); other bytes are skipped.
int ReadAnswers(std::string_view bytes, TerminalAnswers& answers);

// The terminal's character cell in pixels, from what the kernel and the terminal said about
// a terminal of columns × rows; zero when neither said.
struct CellSize {
  int width = 0, height = 0;
};
CellSize CellSizeOf(const TerminalAnswers& answers, int pixel_width, int pixel_height, int columns,
                    int rows);

// Puts the queries to the terminal (written to out_fd, read from in_fd) and reads its
// answers, each round waiting at most timeout_ms for its device attributes reply. Keys
// typed meanwhile are lost.
TerminalAnswers AskTerminal(int in_fd, int out_fd, int timeout_ms);

// How the graphics screen is to be shown: as images where the terminal says it can show
// them (kitty's protocol first, for its exact colours), in one protocol, or in half-blocks.
enum class GraphicsChoice { kAuto, kSixel, kKitty, kBlocks };
// The protocol to draw images in; none: half-blocks.
std::optional<ImageProtocol> ChooseProtocol(GraphicsChoice choice, const TerminalAnswers& answers);
// Asks the terminal on in_fd/out_fd, when the choice needs it, and returns its picture of the
// graphics screen; nullptr: half-blocks (chosen, or no images or no pixel size known).
std::unique_ptr<PixelScreen> OpenPixelScreen(GraphicsChoice choice, int in_fd, int out_fd);
// The picture of the graphics screen for a terminal of columns × rows (and of pixel_width ×
// pixel_height pixels, 0 when the kernel does not know) that gave these answers; nullptr:
// half-blocks, also for a cell larger than kMaxCellPixels.
std::unique_ptr<PixelScreen> PixelScreenFor(GraphicsChoice choice, const TerminalAnswers& answers,
                                            int columns, int rows, int pixel_width,
                                            int pixel_height);

}  // namespace pc::term
