// Writing frames to the terminal: each changed cell's character in the locale's charset,
// with cursor moves and attribute changes only where they are needed. Colours go out by
// the terminal's own strings, except 24-bit ones, which are written as RGB: a terminal that
// takes them takes them in that form, and so black stays black whatever the palette.
#include "platform/terminal/output.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/palette.h"
#include "platform/terminal/half_blocks.h"
#include "platform/terminal/terminal_type.h"

namespace pc::term {

namespace {

// The string without terminfo's delay marks: a terminal of today needs no padding.
std::string WithoutPadding(const char* text) {
  std::string bytes;
  if (text == nullptr) return bytes;
  for (const char* at = text; *at != '\0'; ++at) {
    if (at[0] == '$' && at[1] == '<' && std::strchr(at, '>') != nullptr) {
      at = std::strchr(at, '>');
      continue;
    }
    bytes.push_back(*at);
  }
  return bytes;
}

// How bright a VGA colour looks, for terminals that show only lit and dark: dark, a middle
// tone shown as a pattern, or lit.
enum class Tone { kDark, kHalf, kLit };
Tone ToneOf(std::uint8_t vga) {
  if (vga == kTerminalDefault) return Tone::kDark;
  const Rgb& rgb = kVgaPalette[vga & 0x0F];
  const int light = rgb.r * 30 + rgb.g * 59 + rgb.b * 11;  // 0-25500
  return light >= 8000 ? Tone::kLit : light >= 4000 ? Tone::kHalf : Tone::kDark;
}

// Block characters by the quarters they light: 1 upper left, 2 upper right, 4 lower left,
// 8 lower right.
constexpr std::array<char32_t, 16> kQuarters = {U' ', U'▘', U'▝', U'▀', U'▖', U'▌', U'▞', U'▛',
                                                U'▗', U'▚', U'▐', U'▜', U'▄', U'▙', U'▟', U'█'};

// ---------------------------------------------------------------------------------------
// Moving the cursor

// A parameterised control with its count or place filled in; none where the terminal lacks it.
// Filled in once for each control and parameters when a memo is given: terminfo's language
// takes longer to run than the rest of a step's output.
std::optional<std::string> Filled(const TerminalControls& c, ControlMemo* memo,
                                  const std::string& control, int first, int second = 0) {
  if (control.empty()) return std::nullopt;
  if (memo == nullptr || first < 0 || second < 0 || first >= (1 << 20) || second >= (1 << 20))
    return WithoutPadding(WithParameters(control, first, second).c_str());
  // Which control, by its place in the controls, and the parameters.
  const auto which = static_cast<std::uint64_t>(reinterpret_cast<const char*>(&control) -
                                                reinterpret_cast<const char*>(&c));
  const std::uint64_t key =
      which << 40 | static_cast<std::uint64_t>(first) << 20 | static_cast<std::uint64_t>(second);
  if (const auto it = memo->find(key); it != memo->end()) return it->second;
  constexpr std::size_t kMostKept = 4096;
  if (memo->size() >= kMostKept) memo->clear();
  return memo->emplace(key, WithoutPadding(WithParameters(control, first, second).c_str()))
      .first->second;
}

// The one-cell move n times, where that takes no more than `longest` bytes.
std::optional<std::string> Repeated(const std::string& move, int n, std::size_t longest) {
  if (move.empty() || move.size() * static_cast<std::size_t>(n) > longest) return std::nullopt;
  std::string bytes;
  for (int i = 0; i < n; ++i) bytes += move;
  return bytes;
}

// The shorter of two ways; a way that does not exist loses.
std::optional<std::string> Shorter(std::optional<std::string> a, std::optional<std::string> b) {
  if (!a) return b;
  if (!b) return a;
  return b->size() < a->size() ? b : a;
}

std::optional<std::string> Joined(const std::optional<std::string>& a,
                                  const std::optional<std::string>& b) {
  if (!a || !b) return std::nullopt;
  return *a + *b;
}

// Along the cursor's row, from column `from` to `to`, by the moves that keep to the row.
std::optional<std::string> Across(const TerminalControls& c, ControlMemo* memo, int from, int to,
                                  std::size_t longest) {
  if (from == to) return std::string();
  std::optional<std::string> best = Filled(c, memo, c.column_address, to);
  const int n = to > from ? to - from : from - to;
  best = Shorter(best, Filled(c, memo, to > from ? c.right : c.left, n));
  best = Shorter(best, Repeated(to > from ? c.right1 : c.left1, n, longest));
  if (to < from && !c.carriage_return.empty()) {
    best = Shorter(best, Joined(c.carriage_return, Across(c, memo, 0, to, longest)));
  }
  return best;
}

// Up or down the cursor's column, from row `from` to `to`.
std::optional<std::string> Along(const TerminalControls& c, ControlMemo* memo, int from, int to,
                                 std::size_t longest) {
  if (from == to) return std::string();
  std::optional<std::string> best = Filled(c, memo, c.row_address, to);
  const int n = to > from ? to - from : from - to;
  best = Shorter(best, Filled(c, memo, to > from ? c.down : c.up, n));
  return Shorter(best, Repeated(to > from ? c.down1 : c.up1, n, longest));
}

}  // namespace

std::string CursorMotion(const TerminalControls& controls, std::optional<CellPosition> from,
                         CellPosition to, ControlMemo* memo) {
  if (from == to) return {};
  const auto [column, row] = to;
  std::optional<std::string> best = Filled(controls, memo, controls.cursor_address, row, column);
  constexpr std::size_t kLongestRun = 64;  // repeated one-cell moves beyond this never win
  const std::size_t longest = best ? best->size() : kLongestRun;
  if (!controls.home.empty())
    best = Shorter(best, Joined(Joined(controls.home, Along(controls, memo, 0, row, longest)),
                                Across(controls, memo, 0, column, longest)));
  if (from)
    best = Shorter(best, Joined(Along(controls, memo, from->second, row, longest),
                                Across(controls, memo, from->first, column, longest)));
  return best.value_or(std::string());
}

std::string TerminalString(const char* name) { return WithoutPadding(TerminfoString(name)); }

TerminalControls ControlsOfTerminal(ColourDepth depth) {
  TerminalControls controls;
  controls.depth = depth;
  controls.clear = TerminalString("clear");
  controls.cursor_address = TerminalString("cup");
  controls.home = TerminalString("home");
  controls.column_address = TerminalString("hpa");
  controls.row_address = TerminalString("vpa");
  controls.carriage_return = TerminalString("cr");
  controls.right1 = TerminalString("cuf1");
  controls.left1 = TerminalString("cub1");
  controls.up1 = TerminalString("cuu1");
  controls.down1 = TerminalString("cud1");
  controls.right = TerminalString("cuf");
  controls.left = TerminalString("cub");
  controls.up = TerminalString("cuu");
  controls.down = TerminalString("cud");
  controls.attrs_off = TerminalString("sgr0");
  controls.bold = TerminalString("bold");
  controls.reverse = TerminalString("rev");
  controls.foreground = TerminalString("setaf");
  controls.background = TerminalString("setab");
  controls.cursor_hidden = TerminalString("civis");
  controls.cursor_shown = TerminalString("cnorm");
  controls.erases_in_colour = TerminfoFlag("bce");
  controls.scrolls_at_last_cell = TerminfoFlag("am") && !TerminfoFlag("xenl");
  return controls;
}

// ---------------------------------------------------------------------------------------
// How cells look

TerminalOutput::TerminalOutput(TerminalControls controls, Charset& charset)
    : controls_(std::move(controls)), charset_(charset) {
  for (std::uint8_t vga = 0; vga < 16; ++vga) colours_[vga] = MapColour(controls_.depth, vga);
}

char32_t TerminalOutput::Monochrome(const TermCell& cell, bool& reverse) {
  reverse = false;
  const bool picture = cell.ch == kUpperHalf || (cell.ch == U' ' && cell.fg == cell.bg);
  if (!picture) {
    reverse = ToneOf(cell.bg) == Tone::kLit;  // text on a lit ground: dark on light
    return cell.ch;
  }
  // Lit and dark halves as block characters; a middle tone lights the left quarter of
  // its half, so the item and the worm differ in shape.
  const bool quarters = charset_.Has(U'▘') && charset_.Has(U'▙');
  auto lit = [quarters](Tone tone, int left, int right) {
    if (tone == Tone::kLit) return left | right;
    return tone == Tone::kHalf && quarters ? left : 0;
  };
  const int bits = lit(ToneOf(cell.fg), 1, 2) | lit(ToneOf(cell.bg), 4, 8);
  if (!charset_.Has(U'▀')) {
    // No block characters: a lit cell in reverse video, a middle tone as a mark.
    reverse = bits == 15;
    return ToneOf(cell.fg) == Tone::kHalf ? U'#' : U' ';
  }
  return kQuarters[static_cast<std::size_t>(bits)];
}

TerminalOutput::Look TerminalOutput::LookOf(const TermCell& cell) {
  Look look;
  if (controls_.depth == ColourDepth::kNone) {
    look.ch = Monochrome(cell, look.reverse);
  } else {
    look.ch = cell.ch;
    auto colour = [this](std::uint8_t vga) {
      return vga == kTerminalDefault ? -1 : colours_[vga & 0x0F].number;
    };
    look.fg = colour(cell.fg);
    look.bg = colour(cell.bg);
    look.bold = cell.fg != kTerminalDefault && colours_[cell.fg & 0x0F].bold;
  }
  look.ch = charset_.Shown(look.ch);
  if (look.ch == U' ' && !look.reverse) look.fg = kAnyColour, look.bold = false;
  return look;
}

// ---------------------------------------------------------------------------------------
// Writing

void TerminalOutput::Forget() {
  known_ = false;
  attributes_.reset();
  at_.reset();
  cursor_visible_.reset();
}

// The cursor to the cell by the fewest bytes: a move, or where the cells on the way ahead
// on its row need no change of attributes and take no more bytes, those cells written again
// (text then stays whole).
void TerminalOutput::Move(int column, int row) {
  if (at_ == CellPosition{column, row}) return;
  const std::string motion = CursorMotion(controls_, at_, {column, row}, &filled_);
  const std::optional<std::string> bridge = Bridge(column, row, motion.size());
  out_ += bridge.value_or(motion);
  at_ = {column, row};
}

// The cells from the cursor up to the column on its row, written again as they are, when
// that needs no change of attributes and takes at most `longest` bytes.
std::optional<std::string> TerminalOutput::Bridge(int column, int row, std::size_t longest) {
  if (!at_ || !attributes_ || at_->second != row || column <= at_->first) return std::nullopt;
  std::string bytes;
  const Look& now = *attributes_;
  for (int x = at_->first; x < column; ++x) {
    const Look& look = looks_[static_cast<std::size_t>(row * columns_ + x)];
    if (look.bg != now.bg || look.bold != now.bold || look.reverse != now.reverse ||
        (look.fg != kAnyColour && look.fg != now.fg))
      return std::nullopt;
    bytes += charset_.Bytes(look.ch);
    if (bytes.size() > longest) return std::nullopt;
  }
  return bytes;
}

void TerminalOutput::Attributes(const Look& look) {
  Look now = attributes_.value_or(Look{});
  const bool to_default = (look.fg == -1 && now.fg != -1) || (look.bg == -1 && now.bg != -1);
  if (!attributes_ || (now.bold && !look.bold) || (now.reverse && !look.reverse) || to_default) {
    out_ += controls_.attrs_off;
    now = Look{};
  }
  if (look.bold && !now.bold) out_ += controls_.bold;
  if (look.reverse && !now.reverse) out_ += controls_.reverse;
  const bool fg = look.fg >= 0 && look.fg != now.fg;
  const bool bg = look.bg >= 0 && look.bg != now.bg;
  if (controls_.depth == ColourDepth::kDirect) {
    auto rgb = [](int c) {
      return std::to_string(c >> 16 & 0xFF) + ";" + std::to_string(c >> 8 & 0xFF) + ";" +
             std::to_string(c & 0xFF);
    };
    if (fg || bg) {
      out_ += "\x1b[";
      if (fg) out_ += "38;2;" + rgb(look.fg) + (bg ? ";" : "");
      if (bg) out_ += "48;2;" + rgb(look.bg);
      out_ += "m";
    }
  } else {
    if (fg) out_ += Filled(controls_, &filled_, controls_.foreground, look.fg).value_or("");
    if (bg) out_ += Filled(controls_, &filled_, controls_.background, look.bg).value_or("");
  }
  if (look.fg != kAnyColour) now.fg = look.fg;
  now.bg = look.bg;
  now.bold = look.bold;
  now.reverse = look.reverse;
  attributes_ = now;
}

std::string TerminalOutput::Update(const Frame& frame, const std::vector<Rect>* changed) {
  out_.clear();
  const Rect whole{0, 0, frame.columns, frame.rows};
  if (!known_ || columns_ != frame.columns || rows_ != frame.rows) {
    changed = nullptr;
    // Cleared in the first cell's colour where clearing takes one: a screen of one
    // colour then costs one sequence.
    Look ground{U' ', -1, -1, false, false};
    if (controls_.erases_in_colour && !frame.cells.empty()) {
      const Look first = LookOf(frame.cells.front());
      if (first.ch == U' ' && !first.reverse) ground.bg = first.bg;
    }
    Attributes(ground);
    out_ += controls_.clear;
    at_ = {0, 0};
    ground.fg = kAnyColour;
    known_ = true;
    columns_ = frame.columns, rows_ = frame.rows;
    looks_.assign(frame.cells.size(), ground);
  }
  for (const Rect& rect : changed ? *changed : std::vector<Rect>{whole}) {
    const int row_end = std::min(rect.Bottom(), frame.rows);
    const int column_end = std::min(rect.Right(), frame.columns);
    for (int row = std::max(rect.y, 0); row < row_end; ++row) {
      for (int column = std::max(rect.x, 0); column < column_end; ++column) {
        if (controls_.scrolls_at_last_cell && row == frame.rows - 1 && column == frame.columns - 1)
          continue;
        const std::size_t i = static_cast<std::size_t>(row * frame.columns + column);
        const Look look = LookOf(frame.cells[i]);
        if (look == looks_[i]) continue;
        Move(column, row);
        Attributes(look);
        out_ += charset_.Bytes(look.ch);
        looks_[i] = look;
        if (++at_->first >= frame.columns) at_.reset();  // the cursor may wait to wrap
      }
    }
  }
  if (frame.cursor) {
    Move(frame.cursor->first, frame.cursor->second);
    if (cursor_visible_ != true) out_ += controls_.cursor_shown;
    cursor_visible_ = true;
  } else {
    if (cursor_visible_ != false) out_ += controls_.cursor_hidden;
    cursor_visible_ = false;
  }
  return out_;
}

}  // namespace pc::term
