// The text screen's cells, cursor and scrolling.
#include "platform/text_screen.h"

#include <algorithm>
#include <utility>

namespace pc {

void TextScreen::Reset() {
  ModeReset();
  // Read after ModeReset has blanked the cells, so this gives kDefaultAttr, 0x07.
  attr_ = At(column_, row_).attr & 0x7F;  // the cell under the cursor, without blinking
}

void TextScreen::ModeReset() {
  cells_.fill(Cell{' ', kDefaultAttr});
  column_ = 1;
  row_ = 1;
  damage_.AddEverything();
}

void TextScreen::SetForeground(int colour) {
  attr_ = static_cast<std::uint8_t>((attr_ & 0xF0) | (colour & 0x0F));
}

void TextScreen::SetBackground(int colour) {
  // The mask 0x8F keeps the foreground and the top bit: 0x07 with colour 1 becomes 0x17.
  attr_ = static_cast<std::uint8_t>((attr_ & 0x8F) | ((colour & 0x07) << 4));
}

void TextScreen::Clear() {
  cells_.fill(Cell{' ', attr_});
  column_ = 1;
  row_ = 1;
  damage_.AddEverything();
}

void TextScreen::MoveCursor(int column, int row) {
  if (column < 1 || column > kTextColumns || row < 1 || row > kTextRows) return;
  column_ = column;
  row_ = row;
}

void TextScreen::Put(std::uint8_t ch) {
  cells_[Index(column_, row_)] = Cell{ch, attr_};
  damage_.Add({column_ - 1, row_ - 1, 1, 1});
  // The wrap comes at once, not with the next character: a Put at (80,25) already scrolls the
  // screen.
  if (++column_ > kTextColumns) NewLine();
}

void TextScreen::Write(std::string_view cp852) {
  for (char ch : cp852) Put(static_cast<std::uint8_t>(ch));
}

void TextScreen::NewLine() {
  if (row_ == kTextRows) {
    ScrollUp();
  } else {
    ++row_;
  }
  column_ = 1;
}

void TextScreen::ScrollUp() {
  // The copy may overlap because it runs forward to an earlier place; the bottom row, left as it
  // was, is then blanked in the current colours.
  std::copy(cells_.begin() + kTextColumns, cells_.end(), cells_.begin());
  std::fill(cells_.end() - kTextColumns, cells_.end(), Cell{' ', attr_});
  damage_.AddEverything();  // every row moved
}

Damage TextScreen::TakeDamage() {
  Damage taken = std::exchange(damage_, Damage{});
  // Cursor moves add no damage themselves; only the positions at two takes are compared, so a
  // cursor that left and came back adds nothing here.
  if (column_ != taken_column_ || row_ != taken_row_) {
    taken.Add({taken_column_ - 1, taken_row_ - 1, 1, 1});
    taken.Add({column_ - 1, row_ - 1, 1, 1});
    taken_column_ = column_;
    taken_row_ = row_;
  }
  return taken;
}

}  // namespace pc
