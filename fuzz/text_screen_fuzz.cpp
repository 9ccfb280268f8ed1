// Fuzz target: the console's text output with any positions, colours, widths and strings,
// each operation checked against where the cursor, the colours and the characters must be,
// and its changed cells and the cursor's moves against the screen's damage.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "platform/console.h"
#include "platform/damage.h"
#include "platform/machine.h"
#include "platform/test/test_host.h"

namespace {

using pc::kTextColumns;
using pc::kTextRows;

constexpr int kCells = kTextColumns * kTextRows;

// The cursor as a cell number 0..kCells-1.
int CursorCell(const pc::TextScreen& text) {
  return (text.CursorRow() - 1) * kTextColumns + (text.CursorColumn() - 1);
}

// Checks output of `n` characters that began at cell `start`: the cursor behind the last
// of them (the screen scrolled under the bottom row), the last one at its cell.
void CheckWritten(const pc::TextScreen& text, int start, std::size_t n, std::uint8_t last,
                  std::uint8_t attr) {
  if (n == 0) {
    FUZZ_CHECK(CursorCell(text) == start);
    return;
  }
  const long long end = start + static_cast<long long>(n);
  const int expected = end < kCells
                           ? static_cast<int>(end)
                           : (kTextRows - 1) * kTextColumns + static_cast<int>(end % kTextColumns);
  FUZZ_CHECK(CursorCell(text) == expected);
  // The last character sits just before the cursor; when the cursor is at column 1 of the
  // bottom row after a scroll, that is the end of the row above.
  const int at = expected - 1;
  const pc::Cell& cell = text.At(at % kTextColumns + 1, at / kTextColumns + 1);
  FUZZ_CHECK(cell.ch == last);
  FUZZ_CHECK(cell.attr == attr);
}

// Every cell that changed since `before`, and the cells the cursor left and reached, are in
// the damage.
void CheckDamage(const pc::TextScreen& before, const pc::TextScreen& text,
                 const pc::Damage& damage) {
  const std::vector<pc::Rect> rects = damage.Within(kTextColumns, kTextRows);
  auto covered = [&](int column, int row) {
    return std::any_of(rects.begin(), rects.end(),
                       [&](const pc::Rect& r) { return r.Contains(column - 1, row - 1); });
  };
  for (int row = 1; row <= kTextRows; ++row)
    for (int column = 1; column <= kTextColumns; ++column)
      if (!(before.At(column, row) == text.At(column, row))) FUZZ_CHECK(covered(column, row));
  if (CursorCell(before) != CursorCell(text)) {
    FUZZ_CHECK(covered(before.CursorColumn(), before.CursorRow()));
    FUZZ_CHECK(covered(text.CursorColumn(), text.CursorRow()));
  }
}

void CheckCursorOnScreen(const pc::TextScreen& text) {
  FUZZ_CHECK(text.CursorColumn() >= 1 && text.CursorColumn() <= kTextColumns);
  FUZZ_CHECK(text.CursorRow() >= 1 && text.CursorRow() <= kTextRows);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  pc::TestHost host;
  const pc::Attachment attached(host);
  pc::TextScreen& text = pc::TheMachine().text;
  fuzz::Input in(data, size);
  text.TakeDamage();

  while (!in.Empty()) {
    const pc::TextScreen before = text;
    const int start = CursorCell(text);
    const std::uint8_t attr = text.Attr();
    switch (in.U8() % 8) {
      case 0: {
        ClrScr();
        FUZZ_CHECK(CursorCell(text) == 0);
        for (int row = 1; row <= kTextRows; ++row) {
          for (int column = 1; column <= kTextColumns; ++column)
            FUZZ_CHECK((text.At(column, row) == pc::Cell{' ', attr}));
        }
        break;
      }
      case 1: {
        const std::int32_t column = in.I32();
        const std::int32_t row = in.I32();
        GotoXY(column, row);
        const bool on_screen =
            column >= 1 && column <= kTextColumns && row >= 1 && row <= kTextRows;
        FUZZ_CHECK(CursorCell(text) == (on_screen ? (row - 1) * kTextColumns + column - 1 : start));
        break;
      }
      case 2: {
        const std::int32_t colour = in.I32();
        TextColor(colour);
        FUZZ_CHECK(text.Attr() == ((attr & 0xF0) | (colour & 0x0F)));
        break;
      }
      case 3: {
        const std::int32_t colour = in.I32();
        TextBackground(colour);
        FUZZ_CHECK((text.Attr() & 0x70) == ((colour & 0x07) << 4));
        FUZZ_CHECK((text.Attr() & 0x0F) == (attr & 0x0F));
        break;
      }
      case 4: {
        const std::string s = in.String();
        Write(s);
        CheckWritten(text, start, s.size(), s.empty() ? 0 : static_cast<std::uint8_t>(s.back()),
                     attr);
        break;
      }
      case 5: {
        const char ch = static_cast<char>(in.U8());
        Write(ch);
        CheckWritten(text, start, 1, static_cast<std::uint8_t>(ch), attr);
        break;
      }
      case 6: {
        // Widths of the 16-bit platform's integers, negative ones included.
        const std::int32_t value = in.I32();
        const int width = in.I16();
        Write(value, width);
        const std::string digits = std::to_string(value);
        const std::size_t n = std::max(digits.size(), static_cast<std::size_t>(std::max(width, 0)));
        CheckWritten(text, start, n, static_cast<std::uint8_t>(digits.back()), attr);
        break;
      }
      case 7: {
        WriteLn();
        const int row = start / kTextColumns + 1;
        FUZZ_CHECK(text.CursorColumn() == 1);
        FUZZ_CHECK(text.CursorRow() == (row == kTextRows ? kTextRows : row + 1));
        if (row == kTextRows) {
          for (int column = 1; column <= kTextColumns; ++column)
            FUZZ_CHECK((text.At(column, kTextRows) == pc::Cell{' ', attr}));
        }
        break;
      }
    }
    CheckCursorOnScreen(text);
    CheckDamage(before, text, text.TakeDamage());
  }
  return 0;
}
