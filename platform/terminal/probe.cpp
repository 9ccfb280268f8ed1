// Asking the terminal what it can show, and reading what it answers. The queries end with
// the device attributes query, which every terminal answers after the queries before it, so
// its reply says that all answers are in.
#include "platform/terminal/probe.h"

#include <cstdint>
#include <vector>

#include "platform/terminal/image_libraries.h"

namespace pc::term {

namespace {

constexpr char kEsc = '\x1b';
constexpr std::string_view kKittyQuery = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
constexpr std::string_view kDeviceAttributes = "\x1b[c";

// ---------------------------------------------------------------------------------------
// Reading the replies

// The numbers of a control sequence's parameters; an empty one counts as 0.
std::vector<int> Numbers(std::string_view params) {
  std::vector<int> numbers{0};
  for (char c : params) {
    if (c == ';') {
      numbers.push_back(0);
    } else if (c >= '0' && c <= '9' && numbers.back() < 100000) {
      numbers.back() = numbers.back() * 10 + (c - '0');
    }
  }
  return numbers;
}

// A control sequence reply: ESC [ (private marker) parameters (intermediate) final.
int TakeControlReply(char marker, std::string_view params, char intermediate, char final,
                     TerminalAnswers& answers) {
  const std::vector<int> n = Numbers(params);
  if (marker == '?' && intermediate == 0 && final == 'u') {
    answers.kitty_keyboard = true;  // the flags in force: the protocol is there
    return 0;
  }
  // DECRPM: 1 set, 2 reset, both meaning the mode is known.
  if (marker == '?' && intermediate == '$' && final == 'y' && n.size() >= 2 && n[0] == 2026) {
    answers.synchronized = n[1] == 1 || n[1] == 2;
    return 0;
  }
  if (intermediate != 0) return 0;
  if (marker == '?' && final == 'c') {
    answers.attributes = true;
    // The first number is the terminal's class; the features follow it.
    for (std::size_t i = 1; i < n.size(); ++i) answers.sixel = answers.sixel || n[i] == 4;
    return 1;
  }
  if (marker == '?' && final == 'S' && n.size() >= 4 && n[0] == 2 && n[1] == 0) {
    answers.sixel_width = n[2];
    answers.sixel_height = n[3];
  } else if (marker == 0 && final == 't' && n.size() >= 3 && (n[0] == 4 || n[0] == 6)) {
    int& width = n[0] == 4 ? answers.window_width : answers.cell_width;
    int& height = n[0] == 4 ? answers.window_height : answers.cell_height;
    height = n[1];
    width = n[2];
  }
  return 0;
}

// A kitty graphics reply: ESC _ G keys ; message ESC \. Only the answer to our query counts.
void TakeKittyReply(std::string_view body, TerminalAnswers& answers) {
  const std::size_t semicolon = body.find(';');
  if (semicolon == std::string_view::npos) return;
  const std::string_view keys = body.substr(0, semicolon);
  bool ours = false;
  for (std::size_t at = 0; at <= keys.size();) {
    std::size_t comma = keys.find(',', at);
    if (comma == std::string_view::npos) comma = keys.size();
    ours = ours || keys.substr(at, comma - at) == "i=31";
    at = comma + 1;
  }
  if (ours && body.substr(semicolon + 1) == "OK") answers.kitty = true;
}

}  // namespace

std::string Queries(bool ask_images, bool ask_kitty, bool ask_sizes) {
  std::string queries;
  if (ask_images) {
    if (ask_kitty) queries += kKittyQuery;
    queries += "\x1b[?2;1;0S";                     // the largest sixel image
    if (ask_sizes) queries += "\x1b[14t\x1b[16t";  // text area and cell size in pixels
  }
  queries += "\x1b[?u";          // the kitty keyboard flags
  queries += "\x1b[?2026$p";     // synchronized output
  queries += kDeviceAttributes;  // last: answered after all the others
  return queries;
}

int ReadAnswers(std::string_view bytes, TerminalAnswers& answers) {
  int attributes = 0;
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (bytes[i] != kEsc || i + 1 >= bytes.size()) {
      ++i;
      continue;
    }
    if (bytes[i + 1] == '[') {
      std::size_t at = i + 2;
      char marker = 0;
      if (at < bytes.size() && (bytes[at] == '?' || bytes[at] == '>')) marker = bytes[at++];
      const std::size_t params = at;
      while (at < bytes.size() && ((bytes[at] >= '0' && bytes[at] <= '9') || bytes[at] == ';'))
        ++at;
      const std::size_t params_end = at;
      char intermediate = 0;
      if (at < bytes.size() && bytes[at] >= 0x20 && bytes[at] <= 0x2F) intermediate = bytes[at++];
      if (at >= bytes.size()) break;  // cut off: nothing more to read
      const char final = bytes[at];
      if (final >= 0x40 && final <= 0x7E)
        attributes += TakeControlReply(marker, bytes.substr(params, params_end - params),
                                       intermediate, final, answers);
      i = at + 1;
    } else if (bytes[i + 1] == '_') {
      const std::size_t end = bytes.find("\x1b\\", i + 2);
      if (end == std::string_view::npos) break;
      const std::string_view body = bytes.substr(i + 2, end - i - 2);
      if (!body.empty() && body[0] == 'G') TakeKittyReply(body.substr(1), answers);
      i = end + 2;
    } else {
      i += 2;
    }
  }
  return attributes;
}

CellSize CellSizeOf(const TerminalAnswers& answers, int pixel_width, int pixel_height, int columns,
                    int rows) {
  if (columns <= 0 || rows <= 0) return {};
  if (pixel_width > 0 && pixel_height > 0) return {pixel_width / columns, pixel_height / rows};
  if (answers.cell_width > 0 && answers.cell_height > 0)
    return {answers.cell_width, answers.cell_height};
  if (answers.window_width > 0 && answers.window_height > 0)
    return {answers.window_width / columns, answers.window_height / rows};
  return {};
}

// ---------------------------------------------------------------------------------------
// Choosing

std::optional<ImageProtocol> ChooseProtocol(GraphicsChoice choice, const TerminalAnswers& answers) {
  switch (choice) {
    case GraphicsChoice::kSixel:
      return ImageProtocol::kSixel;
    case GraphicsChoice::kKitty:
      return ImageProtocol::kKitty;
    case GraphicsChoice::kBlocks:
      return std::nullopt;
    case GraphicsChoice::kAuto:
      break;
  }
  if (answers.kitty) return ImageProtocol::kKitty;
  if (answers.sixel) return ImageProtocol::kSixel;
  return std::nullopt;
}

std::unique_ptr<PixelScreen> PixelScreenFor(GraphicsChoice choice, const TerminalAnswers& answers,
                                            int columns, int rows, int pixel_width,
                                            int pixel_height) {
  const std::optional<ImageProtocol> protocol = ChooseProtocol(choice, answers);
  // Without the library that encodes its images, the picture stays in half-blocks.
  if (!protocol || !CanEncode(*protocol)) return nullptr;
  const CellSize cell = CellSizeOf(answers, pixel_width, pixel_height, columns, rows);
  if (cell.width <= 0 || cell.height <= 0 || cell.width > kMaxCellPixels ||
      cell.height > kMaxCellPixels)
    return nullptr;
  PixelGeometry geometry{cell.width, cell.height, 0, 0};
  // A sixel limit as large as the text area may only be the window's size, which grows.
  if (*protocol == ImageProtocol::kSixel) {
    if (answers.sixel_width > 0 && answers.sixel_width < std::int64_t{cell.width} * columns)
      geometry.max_width = answers.sixel_width;
    if (answers.sixel_height > 0 && answers.sixel_height < std::int64_t{cell.height} * rows)
      geometry.max_height = answers.sixel_height;
  }
  return std::make_unique<PixelScreen>(*protocol, geometry);
}

}  // namespace pc::term
