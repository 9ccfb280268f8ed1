// A small terminal emulator for the tests: it plays the bytes the terminal output writes
// onto a grid of cells, as an ANSI terminal (or a VT52) does, so that a test can hold what a
// terminal would show against the frame it was meant to show. Anything it does not know
// fails the test, so a move or control the output starts to use is not silently skipped.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string_view>
#include <vector>

namespace emulator {

struct ShownCell {
  char32_t ch = U'?';  // a cell never written shows '?'
  int fg = -1, bg = -1;
  bool bold = false, reverse = false;
};

class Screen {
 public:
  // A screen of the size; `vt52`: its controls are the VT52's, else ANSI's; `wraps`: writing
  // the last column wraps (with `defers`, only at the next character, as xterm does);
  // `erases_in_colour`: clearing fills with the current background.
  Screen(int columns, int rows, bool vt52, bool wraps, bool defers, bool erases_in_colour)
      : columns_(columns),
        rows_(rows),
        vt52_(vt52),
        wraps_(wraps),
        defers_(defers),
        erases_in_colour_(erases_in_colour),
        cells_(static_cast<std::size_t>(columns * rows)) {}

  const ShownCell& At(int column, int row) const {
    return cells_[static_cast<std::size_t>(row * columns_ + column)];
  }
  int CursorColumn() const { return x_; }
  int CursorRow() const { return y_; }
  int Scrolls() const { return scrolls_; }

  void Play(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
      const unsigned char c = static_cast<unsigned char>(bytes[i]);
      if (c == 0x1b) {
        i = vt52_ ? Vt52(bytes, i + 1) : Escape(bytes, i + 1);
      } else if (c == '\b') {
        Go(x_ - 1, y_), ++i;
      } else if (c == '\r') {
        Go(0, y_), ++i;
      } else if (c == '\n') {
        Down(), ++i;
      } else if (c == 0x0f) {
        ++i;  // shift in: the normal character set, which is in force anyway
      } else if (c < 0x20) {
        ADD_FAILURE() << "control byte " << int{c};
        ++i;
      } else {
        i = Character(bytes, i);
      }
    }
  }

 private:
  void Go(int x, int y) {
    x_ = std::clamp(x, 0, columns_ - 1), y_ = std::clamp(y, 0, rows_ - 1);
    pending_ = false;
  }
  void Down() {
    pending_ = false;
    if (y_ < rows_ - 1) {
      ++y_;
      return;
    }
    ++scrolls_;
    cells_.erase(cells_.begin(), cells_.begin() + columns_);
    cells_.resize(static_cast<std::size_t>(columns_ * rows_), Blank());
  }
  ShownCell Blank() const {
    return ShownCell{U' ', -1, erases_in_colour_ ? pen_.bg : -1, false, false};
  }
  void Erase(int from) {
    for (std::size_t i = static_cast<std::size_t>(from); i < cells_.size(); ++i)
      cells_[i] = Blank();
  }

  std::size_t Character(std::string_view bytes, std::size_t i) {
    const unsigned char lead = static_cast<unsigned char>(bytes[i]);
    const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t ch = static_cast<char32_t>(length == 1 ? lead : lead & (0x3F >> (length - 1)));
    for (int k = 1; k < length && i + static_cast<std::size_t>(k) < bytes.size(); ++k)
      ch = ch << 6 | (static_cast<unsigned char>(bytes[i + static_cast<std::size_t>(k)]) & 0x3Fu);
    if (pending_) {
      Go(0, y_);
      Down();
    }
    ShownCell& cell = cells_[static_cast<std::size_t>(y_ * columns_ + x_)];
    cell = pen_;
    cell.ch = ch;
    if (x_ < columns_ - 1) {
      ++x_;
    } else if (wraps_ && defers_) {
      pending_ = true;
    } else if (wraps_) {
      Go(0, y_);
      Down();
    }
    return i + static_cast<std::size_t>(length);
  }

  // ANSI: Esc then a CSI sequence or one of a few two-byte controls.
  std::size_t Escape(std::string_view bytes, std::size_t i) {
    if (i >= bytes.size()) return i;
    const char kind = bytes[i];
    if (kind == 'M') {  // reverse index: up, scrolling at the top (counted as a fault)
      if (y_ == 0) ++scrolls_;
      Go(x_, y_ - 1);
      return i + 1;
    }
    if (kind == 'E') {  // next line
      Go(0, y_);
      Down();
      return i + 1;
    }
    if (kind == '(' && i + 1 < bytes.size()) return i + 2;  // a character set for G0: ASCII's
    if (kind != '[') {
      ADD_FAILURE() << "escape " << kind;
      return i + 1;
    }
    std::size_t end = i + 1;
    bool private_mode = false;
    if (end < bytes.size() && bytes[end] == '?') private_mode = true, ++end;
    std::vector<int> numbers{0};
    bool given = false;
    for (; end < bytes.size() &&
           (std::isdigit(static_cast<unsigned char>(bytes[end])) || bytes[end] == ';');
         ++end) {
      if (bytes[end] == ';') {
        numbers.push_back(0);
      } else {
        numbers.back() = numbers.back() * 10 + (bytes[end] - '0');
        given = true;
      }
    }
    if (end >= bytes.size()) {
      ADD_FAILURE() << "cut sequence";
      return end;
    }
    const char final = bytes[end];
    const int n = std::max(numbers[0], 1);
    if (private_mode || final == 'h' || final == 'l' || final == 'c') return end + 1;  // modes
    switch (final) {
      case 'A':
        Go(x_, y_ - n);
        break;
      case 'B':
        Go(x_, y_ + n);
        break;
      case 'C':
        Go(x_ + n, y_);
        break;
      case 'D':
        Go(x_ - n, y_);
        break;
      case 'G':
        Go(n - 1, y_);
        break;
      case 'd':
        Go(x_, n - 1);
        break;
      case 'H':
        Go((numbers.size() > 1 ? std::max(numbers[1], 1) : 1) - 1, n - 1);
        break;
      case 'J':
        Erase(numbers[0] == 2 ? 0 : y_ * columns_ + x_);
        break;
      case 'm':
        Attributes(given ? numbers : std::vector<int>{0});
        break;
      default:
        ADD_FAILURE() << "sequence ending " << final;
    }
    return end + 1;
  }

  void Attributes(const std::vector<int>& numbers) {
    for (std::size_t k = 0; k < numbers.size(); ++k) {
      const int a = numbers[k];
      auto extended = [&]() {
        if (k + 1 < numbers.size() && numbers[k + 1] == 5 && k + 2 < numbers.size()) {
          k += 2;
          return numbers[k];
        }
        if (k + 4 < numbers.size() && numbers[k + 1] == 2) {
          k += 4;
          return numbers[k - 2] << 16 | numbers[k - 1] << 8 | numbers[k];
        }
        ADD_FAILURE() << "extended colour cut";
        return -1;
      };
      if (a == 0) {
        pen_ = ShownCell{};
      } else if (a == 10) {  // the primary font
        continue;
      } else if (a == 1) {
        pen_.bold = true;
      } else if (a == 7) {
        pen_.reverse = true;
      } else if (a >= 30 && a <= 37) {
        pen_.fg = a - 30;
      } else if (a >= 40 && a <= 47) {
        pen_.bg = a - 40;
      } else if (a >= 90 && a <= 97) {
        pen_.fg = a - 90 + 8;
      } else if (a >= 100 && a <= 107) {
        pen_.bg = a - 100 + 8;
      } else if (a == 38) {
        pen_.fg = extended();
      } else if (a == 48) {
        pen_.bg = extended();
      } else if (a == 39) {
        pen_.fg = -1;
      } else if (a == 49) {
        pen_.bg = -1;
      } else {
        ADD_FAILURE() << "attribute " << a;
      }
    }
  }

  // VT52: Esc and one letter, Esc Y with the row and column as characters from 32.
  std::size_t Vt52(std::string_view bytes, std::size_t i) {
    if (i >= bytes.size()) return i;
    switch (bytes[i]) {
      case 'A':
        Go(x_, y_ - 1);
        break;
      case 'B':
        Go(x_, y_ + 1);
        break;
      case 'C':
        Go(x_ + 1, y_);
        break;
      case 'D':
        Go(x_ - 1, y_);
        break;
      case 'H':
        Go(0, 0);
        break;
      case 'J':
        Erase(y_ * columns_ + x_);
        break;
      case 'Y':
        if (i + 2 >= bytes.size()) {
          ADD_FAILURE() << "cut address";
          return bytes.size();
        }
        Go(bytes[i + 2] - 32, bytes[i + 1] - 32);
        return i + 3;
      default:
        ADD_FAILURE() << "VT52 escape " << bytes[i];
    }
    return i + 1;
  }

  int columns_, rows_;
  bool vt52_, wraps_, defers_, erases_in_colour_;
  std::vector<ShownCell> cells_;
  ShownCell pen_;
  int x_ = 0, y_ = 0;
  bool pending_ = false;  // the last column written: the next character wraps first
  int scrolls_ = 0;       // times the screen moved up or down: never, for a frame
};

}  // namespace emulator
