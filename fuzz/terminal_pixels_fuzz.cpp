// Fuzz target: the graphics screen as images in a terminal of any cell size and number of
// cells, through fits, font changes, drawing and removal. Each step's bytes are checked to
// be whole escape strings, sent only when something is to be shown, and to be nothing when
// nothing changed.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz/fuzz_input.h"
#include "platform/surface.h"
#include "platform/terminal/pixels.h"

namespace {

using pc::term::ImageProtocol;
using pc::term::PixelScreen;

// Every string the bytes open (a DCS for sixel, an APC for kitty) is closed by ESC \.
bool StringsClosed(const std::string& bytes) {
  bool open = false;
  for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
    if (bytes[i] != '\x1b') continue;
    const char next = bytes[i + 1];
    if (next == 'P' || next == '_') {
      if (open) return false;
      open = true;
    } else if (next == '\\') {
      open = false;
    }
  }
  return !open;
}

// A cell size of any 16 bits, mostly a plausible one.
int CellPixels(fuzz::Input& in) {
  const int value = static_cast<std::uint16_t>(in.I16());
  return value % 4 == 0 ? value : value % 40;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const ImageProtocol protocol = in.U8() % 2 == 0 ? ImageProtocol::kSixel : ImageProtocol::kKitty;
  pc::term::PixelGeometry geometry{CellPixels(in), CellPixels(in), in.I32(), in.I32()};
  PixelScreen screen(protocol, geometry);
  const auto picture = std::make_unique<pc::Surface>();  // too large for a thread's stack
  pc::Surface& surface = *picture;
  int drawn = 0;
  while (!in.Empty() && drawn < 8) {
    switch (in.U8() % 6) {
      case 0: {  // the terminal's size
        const int columns = in.I16(), rows = in.I16();
        const int scale = screen.ScaleFor(columns, rows);
        FUZZ_CHECK(scale >= 0 && scale <= pc::term::kMaxImageScale);
        FUZZ_CHECK(screen.Fit(columns, rows) == (scale > 0));
        FUZZ_CHECK(screen.Scale() == scale);
        break;
      }
      case 1:  // a new font
        screen.SetCellSize(CellPixels(in), CellPixels(in));
        FUZZ_CHECK(screen.Scale() == 0);
        break;
      case 2: {  // a few pixels drawn
        surface.SetColour(in.U8() % 16);
        const int x = in.I16(), y = in.I16();
        surface.Line(x, y, x + in.U8() % 32, y + in.U8() % 32);
        break;
      }
      case 3: {
        ++drawn;
        const bool showing = screen.Showing();
        const std::string bytes = screen.Draw(surface, surface.TakeDamage());
        FUZZ_CHECK(StringsClosed(bytes));
        if (screen.Scale() == 0) {
          FUZZ_CHECK(bytes.empty());
          break;
        }
        if (!showing) FUZZ_CHECK(!bytes.empty());
        FUZZ_CHECK(screen.Showing());
        FUZZ_CHECK(
            screen.Draw(surface, surface.TakeDamage()).empty());  // nothing changed, nothing sent
        break;
      }
      case 4:
        FUZZ_CHECK(StringsClosed(screen.Remove()));
        FUZZ_CHECK(!screen.Showing());
        break;
      case 5:
        screen.Forget();
        break;
    }
  }
  return 0;
}
