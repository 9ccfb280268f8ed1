// Fuzz target: the terminal host's input path. The bytes go through a pipe that the key
// reader reads as its terminal, and are decoded into keys; the decoded keys are checked
// against what the bytes must give.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "platform/terminal/key_input.h"

namespace {

using pc::term::InputEvent;
using Kind = InputEvent::Kind;

constexpr int kEscapeDelayMs = 1;    // every byte is in the pipe before decoding starts
constexpr int kPipeBytes = 1 << 20;  // a pipe this large takes any input in one write

// One pipe for the whole run, which the key reader reads as its terminal. Each input is
// read to its end, so none leaves bytes behind for the next.
struct PipeTerminal {
  PipeTerminal() {
    std::setlocale(LC_ALL, "C.UTF-8");
    if (pipe(fds) != 0) fuzz::Fail("pipe", __FILE__, __LINE__);
    // Inputs up to the pipe's size are taken whole, so that floods of bytes are tried; the
    // system's limit on pipe sizes may leave it smaller.
    fcntl(fds[1], F_SETPIPE_SZ, kPipeBytes);
    const int size = fcntl(fds[1], F_GETPIPE_SZ);
    capacity = size > 0 ? static_cast<std::size_t>(size) : 4096;
  }
  int fds[2] = {-1, -1};
  std::size_t capacity = 0;  // bytes the pipe holds
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static PipeTerminal terminal;
  size = std::min(size, terminal.capacity);
  if (size > 0 && write(terminal.fds[1], data, size) != static_cast<ssize_t>(size))
    fuzz::Fail("write to the pipe", __FILE__, __LINE__);

  pc::term::KeyInput keys(terminal.fds[0], kEscapeDelayMs);
  std::vector<InputEvent> events;
  for (;;) {
    const std::vector<InputEvent> more = keys.ReadAvailable();
    if (more.empty()) break;
    events.insert(events.end(), more.begin(), more.end());
  }

  // No byte gives more than one event, and every key has a code to give.
  FUZZ_CHECK(events.size() <= size);
  for (const InputEvent& e : events) {
    if (e.kind == Kind::kKey) FUZZ_CHECK(e.key.ch != 0 || e.key.scan != 0);
  }

  const auto printable = [](std::uint8_t b) { return b >= 0x20 && b < 0x7F; };  // ASCII

  // One control sequence of any length is at most one key; one X10 mouse report and one
  // string sequence (OSC, DCS, APC) are none.
  const auto parameter = [](std::uint8_t b) { return b >= 0x30 && b <= 0x3F; };
  if (size >= 3 && data[0] == 27 && data[1] == '[' && data[size - 1] >= 0x40 &&
      data[size - 1] <= 0x7E && std::all_of(data + 2, data + size - 1, parameter)) {
    FUZZ_CHECK(events.size() <= 1);
  }
  if (size == 6 && data[0] == 27 && data[1] == '[' && data[2] == 'M' &&
      std::all_of(data + 3, data + 6, printable)) {
    FUZZ_CHECK(events.empty());
  }
  if (size >= 4 && data[0] == 27 && (data[1] == ']' || data[1] == 'P' || data[1] == '_') &&
      data[size - 1] == 7 && std::all_of(data + 2, data + size - 1, printable)) {
    FUZZ_CHECK(events.empty());
  }

  // Without an Esc no byte can be taken into a sequence: every Ctrl-C is a break and every
  // Ctrl-Z a suspend; and plain printable ASCII comes through exactly as typed.
  const std::uint8_t* end = data + size;
  if (std::find(data, end, 27) == end) {
    const auto count = [&](Kind kind) {
      return std::count_if(events.begin(), events.end(),
                           [&](const InputEvent& e) { return e.kind == kind; });
    };
    FUZZ_CHECK(count(Kind::kBreak) == std::count(data, end, 3));
    FUZZ_CHECK(count(Kind::kSuspend) == std::count(data, end, 26));
    if (std::all_of(data, end, printable)) {
      FUZZ_CHECK(events.size() == size);
      for (std::size_t i = 0; i < size; ++i)
        FUZZ_CHECK(events[i].kind == Kind::kKey && events[i].key.ch == data[i]);
    }
  }
  return 0;
}
