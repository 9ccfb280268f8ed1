// Frames as bytes for the terminal: only the cells that changed since the frame before,
// in the terminal's colours (24-bit where it takes them) and the locale's charset.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/rect.h"
#include "platform/terminal/charset.h"
#include "platform/terminal/colours.h"
#include "platform/terminal/frame.h"

namespace pc::term {

// What the terminal is told with: its control strings (empty where it has none) and what
// it does on its own.
struct TerminalControls {
  ColourDepth depth = ColourDepth::kNone;
  std::string clear;                      // clears the screen, cursor home
  std::string cursor_address;             // parameterised: row, column from 0
  std::string home;                       // the cursor to the top-left cell
  std::string column_address;             // parameterised: column from 0, on the cursor's row
  std::string row_address;                // parameterised: row from 0, in the cursor's column
  std::string carriage_return;            // to the first column of the cursor's row
  std::string right1, left1, up1, down1;  // one cell, within the screen
  std::string right, left, up, down;      // parameterised: that many cells
  std::string attrs_off;                  // attributes and colours back to normal
  std::string bold;
  std::string reverse;
  std::string foreground;  // parameterised: colour number (palette depths)
  std::string background;
  std::string cursor_hidden;
  std::string cursor_shown;
  bool erases_in_colour = false;      // clearing fills with the current background
  bool scrolls_at_last_cell = false;  // writing the bottom-right cell scrolls the screen
};

// A string capability of the terminal's loaded description, without terminfo's delay marks
// (a terminal of today needs no padding); empty where it has none.
std::string TerminalString(const char* name);
// The controls of the terminal whose description is loaded, at the given depth.
TerminalControls ControlsOfTerminal(ColourDepth depth);

using CellPosition = std::pair<int, int>;  // column, row from 0
// Parameterised controls already filled in, by which control and its parameters.
using ControlMemo = std::unordered_map<std::uint64_t, std::optional<std::string>>;
// The fewest bytes, by the moves the terminal has, that take the cursor from `from` (none:
// where it is is unknown) to `to` on the screen; empty when it is there already. A memo
// given keeps the moves filled in, for the same controls on every call.
std::string CursorMotion(const TerminalControls& controls, std::optional<CellPosition> from,
                         CellPosition to, ControlMemo* memo = nullptr);

class TerminalOutput {
 public:
  // Characters go out through the charset, which must outlive the output.
  TerminalOutput(TerminalControls controls, Charset& charset);

  // The bytes that make the terminal show the frame: all of it after Forget() or a change
  // of size, else the cells that differ from the frame before, and the cursor. With
  // `changed`, only cells within those rectangles can differ, and only they are compared.
  std::string Update(const Frame& frame, const std::vector<Rect>* changed = nullptr);
  // The screen's contents are unknown (cleared by someone else, resized, handed back).
  void Forget();

  // A blank's foreground: it shows none, so any colour in force will do.
  static constexpr int kAnyColour = -2;
  // How one cell is written: its character and the attributes it needs.
  struct Look {
    char32_t ch = U' ';
    int fg = -1;  // terminal colour; -1: the terminal's default; kAnyColour: a blank's
    int bg = -1;
    bool bold = false;
    bool reverse = false;
    bool operator==(const Look&) const = default;
  };
  Look LookOf(const TermCell& cell);

 private:
  std::optional<std::string> Bridge(int column, int row, std::size_t longest);
  void Move(int column, int row);
  void Attributes(const Look& look);
  char32_t Monochrome(const TermCell& cell, bool& reverse);

  TerminalControls controls_;
  Charset& charset_;
  std::string out_;
  std::array<TermColour, 16> colours_;  // the VGA colours at the terminal's depth
  bool known_ = false;                  // false: what the screen shows is unknown
  int columns_ = 0, rows_ = 0;
  std::vector<Look> looks_;         // what each cell shows
  std::optional<Look> attributes_;  // in force; none: unknown
  std::optional<CellPosition> at_;  // where the cursor is; none: unknown
  std::optional<bool> cursor_visible_;
  ControlMemo filled_;  // the controls filled in so far
};

}  // namespace pc::term
