// The virtual PC's 80×25 colour text screen: code page 852 characters with colour
// attributes, a cursor and the current colours, as the console operations change them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/damage.h"

namespace pc {

inline constexpr int kTextColumns = 80;
inline constexpr int kTextRows = 25;
inline constexpr std::uint8_t kDefaultAttr = 0x07;  // light grey on black

// One screen cell: a code page 852 byte and its attribute (background << 4 | foreground).
struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = kDefaultAttr;

  std::uint8_t Foreground() const { return attr & 0x0F; }
  std::uint8_t Background() const { return (attr >> 4) & 0x07; }
  bool operator==(const Cell&) const = default;
};

class TextScreen {
 public:
  TextScreen() { Reset(); }

  // The state after a text mode is set: blank in light grey on black, cursor at (1,1),
  // current colours those of the cell under the cursor.
  void Reset();
  // The state after the text mode comes back from graphics: blank in light grey on black,
  // cursor at (1,1); the current colours stay.
  void ModeReset();

  // Cells and the cursor use (column, row) counted from 1.
  const Cell& At(int column, int row) const { return cells_[Index(column, row)]; }
  int CursorColumn() const { return column_; }
  int CursorRow() const { return row_; }
  std::uint8_t Attr() const { return attr_; }

  void SetForeground(int colour);        // 0-15; higher bits are ignored
  void SetBackground(int colour);        // 0-7; higher bits are ignored
  void Clear();                          // blank in the current colours, cursor to (1,1)
  void MoveCursor(int column, int row);  // off-screen positions are ignored
  void Put(std::uint8_t ch);             // one character at the cursor; wraps like a line end
  void Write(std::string_view cp852);
  void NewLine();  // column 1 of the next row, scrolling on the bottom row

  // The cells (from 0) changed since the last call, everything at first, and the cells the
  // cursor left and came to meanwhile; which it forgets.
  Damage TakeDamage();

  // The same cells, cursor and colours; what the hosts have taken does not count.
  bool operator==(const TextScreen& other) const {
    return cells_ == other.cells_ && column_ == other.column_ && row_ == other.row_ &&
           attr_ == other.attr_;
  }

 private:
  static std::size_t Index(int column, int row) {
    return static_cast<std::size_t>((row - 1) * kTextColumns + (column - 1));
  }
  void ScrollUp();

  std::array<Cell, kTextColumns * kTextRows> cells_{};
  int column_ = 1;
  int row_ = 1;
  std::uint8_t attr_ = kDefaultAttr;
  Damage damage_;
  int taken_column_ = 1, taken_row_ = 1;  // the cursor when the damage was last taken
};

}  // namespace pc
