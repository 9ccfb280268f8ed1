// The PC keyboard BIOS's keystroke table, as its compatible read-key service delivers it
// from an enhanced (101/102-key) keyboard.
#include "platform/pc_keys.h"

#include <cstddef>
#include <utility>

namespace pc {
namespace {

// How a key's shift state picks its column.
enum class Locks : std::uint8_t {
  kNone,     // Shift alone picks the shifted column
  kCaps,     // a letter: CapsLock turns Shift's meaning round
  kNumLock,  // a keypad digit or '.': NumLock turns Shift's meaning round
};

// One key's keystrokes as the BIOS reports them: scan code in the high byte, character code
// in the low byte; 0 where the service delivers nothing.
struct Row {
  Keycap cap;
  std::uint16_t normal, shift, ctrl, alt;
  Locks locks = Locks::kNone;
};

using enum Keycap;
constexpr Locks kCaps = Locks::kCaps, kNum = Locks::kNumLock;

// Codes the enhanced keyboard added (F11 and F12, Alt with Esc, Backspace, Enter, Tab and
// most punctuation, Ctrl with Tab, Up, Down, Ins, Del and most of the keypad, Alt with every
// gray key, the keypad 5 without NumLock) are left out: the compatible service drops them.
// Gray keys come as their keypad doubles; Alt with keypad digits enters a character code
// (see KeypadDigit) rather than being a keystroke of its own.
// clang-format off
constexpr Row kRows[] = {
    //  key             normal  shift   ctrl    alt
    {kEsc,           0x011B, 0x011B, 0x011B, 0},
    {k1,             0x0231, 0x0221, 0,      0x7800},
    {k2,             0x0332, 0x0340, 0x0300, 0x7900},
    {k3,             0x0433, 0x0423, 0,      0x7A00},
    {k4,             0x0534, 0x0524, 0,      0x7B00},
    {k5,             0x0635, 0x0625, 0,      0x7C00},
    {k6,             0x0736, 0x075E, 0x071E, 0x7D00},
    {k7,             0x0837, 0x0826, 0,      0x7E00},
    {k8,             0x0938, 0x092A, 0,      0x7F00},
    {k9,             0x0A39, 0x0A28, 0,      0x8000},
    {k0,             0x0B30, 0x0B29, 0,      0x8100},
    {kMinus,         0x0C2D, 0x0C5F, 0x0C1F, 0x8200},
    {kEquals,        0x0D3D, 0x0D2B, 0,      0x8300},
    {kBackspace,     0x0E08, 0x0E08, 0x0E7F, 0},
    {kTab,           0x0F09, 0x0F00, 0,      0},
    {kQ,             0x1071, 0x1051, 0x1011, 0x1000, kCaps},
    {kW,             0x1177, 0x1157, 0x1117, 0x1100, kCaps},
    {kE,             0x1265, 0x1245, 0x1205, 0x1200, kCaps},
    {kR,             0x1372, 0x1352, 0x1312, 0x1300, kCaps},
    {kT,             0x1474, 0x1454, 0x1414, 0x1400, kCaps},
    {kY,             0x1579, 0x1559, 0x1519, 0x1500, kCaps},
    {kU,             0x1675, 0x1655, 0x1615, 0x1600, kCaps},
    {kI,             0x1769, 0x1749, 0x1709, 0x1700, kCaps},
    {kO,             0x186F, 0x184F, 0x180F, 0x1800, kCaps},
    {kP,             0x1970, 0x1950, 0x1910, 0x1900, kCaps},
    {kLeftBracket,   0x1A5B, 0x1A7B, 0x1A1B, 0},
    {kRightBracket,  0x1B5D, 0x1B7D, 0x1B1D, 0},
    {kEnter,         0x1C0D, 0x1C0D, 0x1C0A, 0},
    {kA,             0x1E61, 0x1E41, 0x1E01, 0x1E00, kCaps},
    {kS,             0x1F73, 0x1F53, 0x1F13, 0x1F00, kCaps},
    {kD,             0x2064, 0x2044, 0x2004, 0x2000, kCaps},
    {kF,             0x2166, 0x2146, 0x2106, 0x2100, kCaps},
    {kG,             0x2267, 0x2247, 0x2207, 0x2200, kCaps},
    {kH,             0x2368, 0x2348, 0x2308, 0x2300, kCaps},
    {kJ,             0x246A, 0x244A, 0x240A, 0x2400, kCaps},
    {kK,             0x256B, 0x254B, 0x250B, 0x2500, kCaps},
    {kL,             0x266C, 0x264C, 0x260C, 0x2600, kCaps},
    {kSemicolon,     0x273B, 0x273A, 0,      0},
    {kApostrophe,    0x2827, 0x2822, 0,      0},
    {kGrave,         0x2960, 0x297E, 0,      0},
    {kBackslash,     0x2B5C, 0x2B7C, 0x2B1C, 0},
    {kZ,             0x2C7A, 0x2C5A, 0x2C1A, 0x2C00, kCaps},
    {kX,             0x2D78, 0x2D58, 0x2D18, 0x2D00, kCaps},
    {kC,             0x2E63, 0x2E43, 0x2E03, 0x2E00, kCaps},
    {kV,             0x2F76, 0x2F56, 0x2F16, 0x2F00, kCaps},
    {kB,             0x3062, 0x3042, 0x3002, 0x3000, kCaps},
    {kN,             0x316E, 0x314E, 0x310E, 0x3100, kCaps},
    {kM,             0x326D, 0x324D, 0x320D, 0x3200, kCaps},
    {kComma,         0x332C, 0x333C, 0,      0},
    {kPeriod,        0x342E, 0x343E, 0,      0},
    {kSlash,         0x352F, 0x353F, 0,      0},
    {kSpace,         0x3920, 0x3920, 0x3920, 0x3920},
    {kF1,            0x3B00, 0x5400, 0x5E00, 0x6800},
    {kF2,            0x3C00, 0x5500, 0x5F00, 0x6900},
    {kF3,            0x3D00, 0x5600, 0x6000, 0x6A00},
    {kF4,            0x3E00, 0x5700, 0x6100, 0x6B00},
    {kF5,            0x3F00, 0x5800, 0x6200, 0x6C00},
    {kF6,            0x4000, 0x5900, 0x6300, 0x6D00},
    {kF7,            0x4100, 0x5A00, 0x6400, 0x6E00},
    {kF8,            0x4200, 0x5B00, 0x6500, 0x6F00},
    {kF9,            0x4300, 0x5C00, 0x6600, 0x7000},
    {kF10,           0x4400, 0x5D00, 0x6700, 0x7100},
    {kF11,           0,      0,      0,      0},
    {kF12,           0,      0,      0,      0},
    //  keypad: normal is without NumLock, shift the digit
    {kKeypad0,       0x5200, 0x5230, 0,      0, kNum},
    {kKeypad1,       0x4F00, 0x4F31, 0x7500, 0, kNum},
    {kKeypad2,       0x5000, 0x5032, 0,      0, kNum},
    {kKeypad3,       0x5100, 0x5133, 0x7600, 0, kNum},
    {kKeypad4,       0x4B00, 0x4B34, 0x7300, 0, kNum},
    {kKeypad5,       0,      0x4C35, 0,      0, kNum},
    {kKeypad6,       0x4D00, 0x4D36, 0x7400, 0, kNum},
    {kKeypad7,       0x4700, 0x4737, 0x7700, 0, kNum},
    {kKeypad8,       0x4800, 0x4838, 0,      0, kNum},
    {kKeypad9,       0x4900, 0x4939, 0x8400, 0, kNum},
    {kKeypadPeriod,  0x5300, 0x532E, 0,      0, kNum},
    {kKeypadSlash,   0x352F, 0x352F, 0,      0},
    {kKeypadStar,    0x372A, 0x372A, 0,      0},
    {kKeypadMinus,   0x4A2D, 0x4A2D, 0,      0},
    {kKeypadPlus,    0x4E2B, 0x4E2B, 0,      0},
    {kKeypadEnter,   0x1C0D, 0x1C0D, 0x1C0A, 0},
    //  gray keys: Shift and NumLock change nothing
    {kInsert,        0x5200, 0x5200, 0,      0},
    {kDelete,        0x5300, 0x5300, 0,      0},
    {kHome,          0x4700, 0x4700, 0x7700, 0},
    {kEnd,           0x4F00, 0x4F00, 0x7500, 0},
    {kPageUp,        0x4900, 0x4900, 0x8400, 0},
    {kPageDown,      0x5100, 0x5100, 0x7600, 0},
    {kUp,            0x4800, 0x4800, 0,      0},
    {kDown,          0x5000, 0x5000, 0,      0},
    {kLeft,          0x4B00, 0x4B00, 0x7300, 0},
    {kRight,         0x4D00, 0x4D00, 0x7400, 0},
};
// clang-format on

static_assert(InKeycapOrder(kRows));  // PcKeystroke finds a key's row by its value

constexpr Key KeyOfCode(std::uint16_t code) {
  return Key{static_cast<std::uint8_t>(code & 0xFF), static_cast<std::uint8_t>(code >> 8)};
}

}  // namespace

std::optional<Key> PcKeystroke(KeyPress press) {
  const Row& row = kRows[static_cast<std::size_t>(press.cap)];
  // Alt goes before Ctrl, and Ctrl before Shift, as the BIOS looks at them.
  std::uint16_t code;
  if ((press.mods & mod::kAlt) != 0) {
    code = row.alt;
  } else if ((press.mods & mod::kCtrl) != 0) {
    code = row.ctrl;
  } else {
    bool shifted = (press.mods & mod::kShift) != 0;
    if (row.locks == Locks::kCaps && (press.mods & mod::kCapsLock) != 0) shifted = !shifted;
    if (row.locks == Locks::kNumLock && (press.mods & mod::kNumLock) != 0) shifted = !shifted;
    code = shifted ? row.shift : row.normal;
  }
  if (code == 0) return std::nullopt;
  return KeyOfCode(code);
}

std::optional<KeyPress> KeyTyping(std::uint8_t ch) {
  if (ch == 0) return std::nullopt;  // 0 is the mark of an extended key
  // The main block only: the keypad's characters are also on it.
  constexpr std::size_t kMainKeys = static_cast<std::size_t>(kSpace) + 1;
  const std::pair<unsigned, std::uint16_t Row::*> columns[] = {
      {0, &Row::normal}, {mod::kShift, &Row::shift}, {mod::kCtrl, &Row::ctrl}};
  for (const auto& [mods, column] : columns) {
    for (std::size_t i = 0; i < kMainKeys; ++i) {
      const std::uint16_t code = kRows[i].*column;
      if (code != 0 && (code & 0xFF) == ch) return KeyPress{kRows[i].cap, mods};
    }
  }
  return std::nullopt;
}

std::optional<int> KeypadDigit(Keycap cap) {
  if (cap < kKeypad0 || cap > kKeypad9) return std::nullopt;
  return static_cast<int>(cap) - static_cast<int>(kKeypad0);
}

}  // namespace pc
