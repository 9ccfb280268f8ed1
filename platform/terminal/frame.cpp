// Composing terminal frames: the text screen, its characters, and the request for a
// larger terminal.
#include "platform/terminal/frame.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/glyphs/codepage.h"

namespace pc::term {

namespace {

// The symbols the PC's screen shows for bytes 0-31.
constexpr std::array<char32_t, 32> kControlSymbols = {
    U' ', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',
    U'►', U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼'};

// Only characters count: a row of spaces on a coloured background is blank too.
bool RowIsBlank(const TextScreen& text, int row) {
  for (int column = 1; column <= kTextColumns; ++column) {
    const std::uint8_t ch = text.At(column, row).ch;
    if (ch != ' ' && ch != 0) return false;
  }
  return true;
}

// The words of the text in lines of at most width characters.
std::vector<std::string> Wrap(std::string_view text, int width) {
  std::vector<std::string> lines;
  std::string line;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    const std::string_view word = text.substr(at, end - at);
    at = end + 1;
    // The 1 is the space between words: at width 10, "Please" and "make" need 11, so "make" starts
    // a new line. A word longer than the width gets a line to itself, uncut, so callers must clip
    // what they draw.
    if (!line.empty() && static_cast<int>(line.size() + 1 + word.size()) > width) {
      lines.push_back(line);
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace

char32_t DisplayChar(std::uint8_t cp852) {
  if (cp852 < kControlSymbols.size()) return kControlSymbols[cp852];
  if (cp852 == 0x7F) return U'⌂';
  const char32_t ch = kCp852ToUnicode[cp852];
  return ch == U'\u00AD' ? U'-' : ch;  // a soft hyphen has no width on many terminals
}

Frame TooSmallFrame(int columns, int rows, int need_columns, int need_rows,
                    std::optional<std::pair<int, int>> terminal) {
  // Only the characters are written below, so the message keeps the terminal's default colours.
  Frame frame(columns, rows);
  frame.fits = false;
  frame.need_columns = need_columns, frame.need_rows = need_rows;
  const auto [has_columns, has_rows] = terminal.value_or(std::pair{columns, rows});
  const std::string message = "Please make the terminal at least " + std::to_string(need_columns) +
                              "x" + std::to_string(need_rows) + " (it is " +
                              std::to_string(has_columns) + "x" + std::to_string(has_rows) + ").";
  const std::vector<std::string> lines = Wrap(message, columns);
  // Centred when there is room: 3 lines in 24 rows start at row 10. Otherwise the text starts at
  // the top and the loops cut what runs over the frame.
  const int top =
      rows > static_cast<int>(lines.size()) ? (rows - static_cast<int>(lines.size())) / 2 : 0;
  for (int i = 0; i < static_cast<int>(lines.size()) && top + i < rows; ++i) {
    const std::string& line = lines[static_cast<std::size_t>(i)];
    const int left =
        columns > static_cast<int>(line.size()) ? (columns - static_cast<int>(line.size())) / 2 : 0;
    for (int j = 0; j < static_cast<int>(line.size()) && left + j < columns; ++j)
      frame.At(left + j, top + i).ch =
          static_cast<unsigned char>(line[static_cast<std::size_t>(j)]);
  }
  return frame;
}

Frame ComposeText(const TextScreen& text, int columns, int rows) {
  int shown_rows = kTextRows;
  // The last row is given up only when it is blank, and the request then follows suit: a 20-row
  // terminal is asked for 24 rows if row 25 is blank, else for 25.
  if (rows < kTextRows && RowIsBlank(text, kTextRows)) shown_rows = kTextRows - 1;
  if (columns < kTextColumns || rows < shown_rows)
    return TooSmallFrame(columns, rows, kTextColumns, shown_rows);

  // Around the screen, black as a monitor's border.
  Frame frame(columns, rows, TermCell{U' ', 0, 0});
  for (int row = 1; row <= shown_rows; ++row) {
    for (int column = 1; column <= kTextColumns; ++column) {
      const Cell& cell = text.At(column, row);
      frame.At(column - 1, row - 1) =
          TermCell{DisplayChar(cell.ch), cell.Foreground(), cell.Background()};
    }
  }
  // The text screen counts from 1 and the frame from 0. A cursor on a row that is not shown stays
  // hidden, as its position would lie outside the frame.
  if (text.CursorRow() <= shown_rows)
    frame.cursor = {{text.CursorColumn() - 1, text.CursorRow() - 1}};
  return frame;
}

void AddNote(Frame& frame, int first_free, std::string_view note) {
  if (!frame.fits || note.empty() || frame.columns <= 0) return;
  const std::vector<std::string> lines = Wrap(note, frame.columns);
  const int top = frame.rows - static_cast<int>(lines.size());
  // The note is written whole or not at all. With first_free 25, two lines fit a 30-row frame at
  // rows 28 and 29, but in 26 rows they would start at 24, over the screen, so nothing is written.
  // The 0 also stops a note with more lines than the frame has rows.
  if (top < std::max(first_free, 0)) return;
  for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
    const std::string& line = lines[static_cast<std::size_t>(i)];
    // A word longer than the row is cut there.
    const int length = std::min(static_cast<int>(line.size()), frame.columns);
    for (int j = 0; j < length; ++j)
      frame.At(j, top + i) =
          TermCell{static_cast<unsigned char>(line[static_cast<std::size_t>(j)]), 7, 0};
  }
}

}  // namespace pc::term
