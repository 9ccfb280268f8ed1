// Asking the terminal what it can show. Each round of queries ends with the device
// attributes query, which every terminal answers after the queries before it, so its reply
// says that all answers are in; a terminal that answers nothing costs one short timeout.
#include "platform/terminal/probe.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/terminal/write_all.h"

namespace pc::term {

namespace {

constexpr char kEsc = '\x1b';
// How long a round of queries waits for the answers: a terminal that answers nothing costs
// this once, and local terminals answer within a few milliseconds.
constexpr int kProbeTimeoutMs = 100;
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

// A control sequence reply: ESC [ (private marker) parameters final.
int TakeControlReply(char marker, std::string_view params, char final, TerminalAnswers& answers) {
  const std::vector<int> n = Numbers(params);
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

std::string FirstQueries(bool ask_kitty, bool ask_sizes) {
  std::string queries = ask_kitty ? std::string(kKittyQuery) : std::string();
  if (ask_sizes) queries += "\x1b[14t\x1b[16t";  // text area and cell size in pixels
  queries += kDeviceAttributes;
  return queries;
}

std::string SixelQueries() { return std::string("\x1b[?2;1;0S") + std::string(kDeviceAttributes); }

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
      if (at >= bytes.size()) break;  // cut off: nothing more to read
      const char final = bytes[at];
      if (final >= 0x40 && final <= 0x7E)
        attributes += TakeControlReply(marker, bytes.substr(params, at - params), final, answers);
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
// Putting the questions

namespace {

// Sends one round of queries and reads until its device attributes reply or the timeout.
void AskRound(int in_fd, int out_fd, std::string_view queries, int timeout_ms,
              std::string& replies) {
  if (!WriteAll(out_fd, queries)) return;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  const std::size_t start = replies.size();
  for (;;) {
    TerminalAnswers seen;
    if (ReadAnswers(std::string_view(replies).substr(start), seen) > 0) break;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd in{in_fd, POLLIN, 0};
    const int ready = poll(&in, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || (in.revents & POLLIN) == 0) break;
    char chunk[256];
    const ssize_t n = read(in_fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    replies.append(chunk, static_cast<std::size_t>(n));
  }
}

}  // namespace

TerminalAnswers AskTerminal(int in_fd, int out_fd, int timeout_ms) {
  TerminalAnswers answers;
  termios saved{};
  if (tcgetattr(in_fd, &saved) != 0) return answers;
  termios raw = saved;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);  // replies come unechoed, unbuffered
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(in_fd, TCSANOW, &raw) != 0) return answers;

  winsize size{};
  const bool kernel_knows =
      ioctl(out_fd, TIOCGWINSZ, &size) == 0 && size.ws_xpixel > 0 && size.ws_ypixel > 0;
  std::string replies;
  // GNU screen takes any application command as its status line's text.
  const bool in_screen = std::getenv("STY") != nullptr;
  AskRound(in_fd, out_fd, FirstQueries(!in_screen, !kernel_knows), timeout_ms, replies);
  ReadAnswers(replies, answers);
  if (answers.attributes && answers.sixel) {
    replies.clear();
    AskRound(in_fd, out_fd, SixelQueries(), timeout_ms, replies);
    ReadAnswers(replies, answers);
  }
  tcsetattr(in_fd, TCSANOW, &saved);
  return answers;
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

std::unique_ptr<PixelScreen> OpenPixelScreen(GraphicsChoice choice, int in_fd, int out_fd) {
  if (choice == GraphicsChoice::kBlocks) return nullptr;
  // The Linux console shows no images and would print the kitty query as text.
  const char* type = std::getenv("TERM");
  if (type != nullptr && std::string_view(type) == "linux") return nullptr;

  const TerminalAnswers answers = AskTerminal(in_fd, out_fd, kProbeTimeoutMs);
  winsize size{};
  if (ioctl(out_fd, TIOCGWINSZ, &size) != 0) return nullptr;
  return PixelScreenFor(choice, answers, size.ws_col, size.ws_row, size.ws_xpixel, size.ws_ypixel);
}

std::unique_ptr<PixelScreen> PixelScreenFor(GraphicsChoice choice, const TerminalAnswers& answers,
                                            int columns, int rows, int pixel_width,
                                            int pixel_height) {
  const std::optional<ImageProtocol> protocol = ChooseProtocol(choice, answers);
  if (!protocol) return nullptr;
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
