// Fuzz target: the terminal's answers to the capability queries, and the picture they give
// for a terminal of any size. The first bytes are the graphics choice and the sizes the
// kernel reports, the rest what the terminal answers. Answers are read whole and in two
// parts, and the picture chosen is checked to keep within the terminal and the bounds.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "fuzz/fuzz_input.h"
#include "platform/surface.h"
#include "platform/terminal/pixels.h"
#include "platform/terminal/probe.h"

namespace {

using pc::term::TerminalAnswers;

int U16(fuzz::Input& in) { return static_cast<std::uint16_t>(in.I16()); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const auto choice = static_cast<pc::term::GraphicsChoice>(in.U8() % 4);
  // What the kernel says: columns, rows and pixels (0: unknown), as winsize holds them.
  const int columns = U16(in), rows = U16(in), pixel_width = U16(in), pixel_height = U16(in);
  const std::size_t split = in.U8();
  const std::size_t head = size < 10 ? size : 10;
  const std::string_view replies(reinterpret_cast<const char*>(data) + head, size - head);

  TerminalAnswers whole;
  const int rounds = pc::term::ReadAnswers(replies, whole);
  FUZZ_CHECK(rounds >= 0 && static_cast<std::size_t>(rounds) * 4 <= replies.size());
  FUZZ_CHECK(whole.sixel_width >= 0 && whole.sixel_height >= 0 && whole.window_width >= 0 &&
             whole.window_height >= 0 && whole.cell_width >= 0 && whole.cell_height >= 0);
  FUZZ_CHECK(rounds > 0 || !whole.sixel);

  // A reply cut in two is never misread: the first part alone finds no more rounds.
  const std::size_t cut = split < replies.size() ? split : replies.size();
  TerminalAnswers part;
  FUZZ_CHECK(pc::term::ReadAnswers(replies.substr(0, cut), part) <= rounds);

  const std::unique_ptr<pc::term::PixelScreen> screen =
      pc::term::PixelScreenFor(choice, whole, columns, rows, pixel_width, pixel_height);
  if (choice == pc::term::GraphicsChoice::kBlocks) FUZZ_CHECK(screen == nullptr);
  if (screen == nullptr) return 0;
  const pc::term::CellSize cell =
      pc::term::CellSizeOf(whole, pixel_width, pixel_height, columns, rows);
  FUZZ_CHECK(cell.width > 0 && cell.width <= pc::term::kMaxCellPixels);
  FUZZ_CHECK(cell.height > 0 && cell.height <= pc::term::kMaxCellPixels);
  const int scale = screen->ScaleFor(columns, rows);
  FUZZ_CHECK(scale >= 0 && scale <= pc::term::kMaxImageScale);
  // The picture fits the terminal's cells, and a sixel one keeps off the last row.
  const bool sixel = screen->Protocol() == pc::term::ImageProtocol::kSixel;
  FUZZ_CHECK(std::int64_t{pc::kGraphWidth} * scale <= std::int64_t{cell.width} * columns);
  FUZZ_CHECK(std::int64_t{pc::kGraphHeight} * scale <=
             std::int64_t{cell.height} * (rows - (sixel && scale > 0 ? 1 : 0)));
  FUZZ_CHECK(screen->Fit(columns, rows) == (scale > 0));
  return 0;
}
