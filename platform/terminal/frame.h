// What the terminal shows, cell by cell: the virtual PC's text screen composed for a
// terminal of a given size, or a request for a larger terminal.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/text_screen.h"

namespace pc::term {

inline constexpr std::uint8_t kTerminalDefault = 0xFF;  // the terminal's own colour

// One terminal cell: a character and its VGA colours (or the terminal's default).
struct TermCell {
  char32_t ch = U' ';
  std::uint8_t fg = kTerminalDefault;
  std::uint8_t bg = kTerminalDefault;
  bool operator==(const TermCell&) const = default;
};

struct Frame {
  int columns = 0;
  int rows = 0;
  std::vector<TermCell> cells;                // row by row
  std::optional<std::pair<int, int>> cursor;  // column, row from 0; none: hidden
  bool fits = true;                           // false: it asks for a larger terminal
  int need_columns = 0, need_rows = 0;        // what it asks for, when it does not fit

  Frame(int width, int height, TermCell fill = {})
      : columns(width), rows(height), cells(static_cast<std::size_t>(width * height), fill) {}
  TermCell& At(int column, int row) {
    return cells[static_cast<std::size_t>(row * columns + column)];
  }
  const TermCell& At(int column, int row) const {
    return cells[static_cast<std::size_t>(row * columns + column)];
  }
};

// The character a code page 852 byte shows on the PC's screen; the control codes show
// the PC's symbols (☺, ♥, →, ...) rather than acting.
char32_t DisplayChar(std::uint8_t cp852);

// A frame of the given size that asks for a terminal of at least need_columns × need_rows,
// saying the size the terminal has: that of the frame unless given (a terminal larger
// than what is composed).
Frame TooSmallFrame(int columns, int rows, int need_columns, int need_rows,
                    std::optional<std::pair<int, int>> terminal = std::nullopt);

// The 80×25 text screen at the top-left of a terminal of the given size, with its cursor,
// the rest black.
// An 80×24 terminal shows rows 1-24 while row 25 is blank; smaller ones get TooSmallFrame.
Frame ComposeText(const TextScreen& text, int columns, int rows);

// Writes the note (plain ASCII) into the rows the PC's screen leaves free, from first_free
// down: in light grey on black on the frame's bottom rows, its words wrapped to the
// frame's width. Nothing when those rows cannot hold all of it, or the frame asks for a
// larger terminal.
void AddNote(Frame& frame, int first_free, std::string_view note);

}  // namespace pc::term
