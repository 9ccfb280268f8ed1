// The terminal host's key decoding, driven through the real ncurses input path: byte
// sequences written into a pipe that ncurses reads as its terminal.
#include <curses.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/terminal/key_input.h"

namespace {

using pc::term::InputEvent;
using Kind = InputEvent::Kind;

InputEvent K(std::uint8_t ch) { return {Kind::kKey, pc::Key{ch}}; }
InputEvent X(std::uint8_t scan) { return {Kind::kKey, pc::Extended(scan)}; }
const InputEvent kBreak{Kind::kBreak, {}};
const InputEvent kSuspend{Kind::kSuspend, {}};

std::string Describe(const std::vector<InputEvent>& events) {
  std::string text;
  for (const InputEvent& e : events) {
    if (e.kind == Kind::kBreak)
      text += "break ";
    else if (e.kind == Kind::kSuspend)
      text += "suspend ";
    else if (e.kind == Kind::kResize)
      text += "resize ";
    else
      text +=
          std::to_string(e.key.ch) + (e.key.ch == 0 ? "," + std::to_string(e.key.scan) : "") + " ";
  }
  return text;
}

// An ncurses screen of type xterm reading from a pipe the test writes into.
class PipeTerminal {
 public:
  explicit PipeTerminal(int escape_delay_ms) : keys_(escape_delay_ms) {
    EXPECT_EQ(pipe(fds_), 0);
    in_ = fdopen(fds_[0], "r");
    out_ = std::fopen("/dev/null", "w");
    screen_ = newterm("xterm", out_, in_);
    EXPECT_NE(screen_, nullptr);
    set_term(screen_);
    pc::term::SetUpKeyInput(escape_delay_ms);
  }
  ~PipeTerminal() {
    endwin();
    delscreen(screen_);
    std::fclose(in_);
    std::fclose(out_);
    close(fds_[1]);
  }

  void Send(const std::string& bytes) {
    ASSERT_EQ(write(fds_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // Sends the parts with a pause between them, reading all the while, and returns every
  // event decoded once the last part has been read.
  std::vector<InputEvent> Feed(const std::vector<std::string>& parts) {
    Send(parts.front());
    std::atomic<bool> sent{false};
    std::thread writer([&] {
      for (std::size_t i = 1; i < parts.size(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        Send(parts[i]);
      }
      sent = true;
    });
    std::vector<InputEvent> events;
    auto read = [&] {
      for (const InputEvent& e : keys_.ReadAvailable()) events.push_back(e);
    };
    while (!sent) {
      read();
      pollfd fd{fds_[0], POLLIN, 0};
      poll(&fd, 1, 5);
    }
    writer.join();
    read();
    return events;
  }

 private:
  int fds_[2] = {-1, -1};
  FILE* in_ = nullptr;
  FILE* out_ = nullptr;
  SCREEN* screen_ = nullptr;
  pc::term::KeyInput keys_;
};

struct KeyCase {
  const char* name;
  std::vector<std::string> parts;  // written one after the other, 20 ms apart
  std::vector<InputEvent> expected;
};

const KeyCase kKeyCases[] = {
    {"printable", {"aZ1 ~"}, {K('a'), K('Z'), K('1'), K(' '), K('~')}},
    {"enter tab backspace", {"\r\t\b\x7f"}, {K(13), K(9), K(8), K(8)}},
    {"lone esc", {"\x1b"}, {K(27)}},
    {"arrows, application mode", {"\x1bOA\x1bOB\x1bOC\x1bOD"}, {X(72), X(80), X(77), X(75)}},
    {"arrows, normal mode", {"\x1b[A\x1b[B\x1b[C\x1b[D"}, {X(72), X(80), X(77), X(75)}},
    {"editing keys",
     {"\x1b[H\x1b[F\x1b[5~\x1b[6~\x1b[2~\x1b[3~"},
     {X(71), X(79), X(73), X(81), X(82), X(83)}},
    {"home and end of other terminals",
     {"\x1bOH\x1bOF\x1b[1~\x1b[4~\x1b[7~\x1b[8~"},
     {X(71), X(79), X(71), X(79), X(71), X(79)}},
    {"F1-F10",
     {"\x1bOP\x1bOQ\x1bOR\x1bOS\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~"},
     {X(59), X(60), X(61), X(62), X(63), X(64), X(65), X(66), X(67), X(68)}},
    {"F1-F5 of vt220 and the console",
     {"\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[[A\x1b[[E"},
     {X(59), X(60), X(61), X(62), X(59), X(63)}},
    {"ctrl-c is ctrl-break, ctrl-z suspends",
     {"a\x03\x1a"
      "b"},
     {K('a'), kBreak, kSuspend, K('b')}},
    {"letters as code page 852",
     {"éőŰÖáü"},
     {K(0x82), K(0x8B), K(0xEB), K(0x99), K(0xA0), K(0x81)}},
    {"characters the code page lacks", {"ñ€日\U0001F600x"}, {K('x')}},
    {"unknown control sequence", {"\x1b[99~x"}, {K('x')}},
    {"known sequence of a key the PC lacks", {"\x1b[1;5Ax"}, {K('x')}},
    {"mouse and focus reports", {"\x1b[<0;12;5M\x1b[I\x1b[Ox"}, {K('x')}},
    {"string sequences", {"\x1b]11;rgb:0000/0000/0000\x07\x1b]0;t\x1b\\x"}, {K('x')}},
    {"string sequence cut off by another", {"\x1bPq\x1b[Ax"}, {X(72), K('x')}},
    {"alt with a character or a key", {"\x1bx\x1b\x1b[Ay"}, {K('y')}},
    {"sequence broken off by a control byte", {"\x1b[12\rq"}, {K(13), K('q')}},
    {"garbage bytes",
     {"\xff\xfe\x80"
      "a\xc5"
      "b\xed\xa0\x80"
      "c\xc0\xaf"
      "d"},
     {K('a'), K('b'), K('c'), K('d')}},
    {"split: control sequence", {"\x1b[", "A"}, {X(72)}},
    {"split: after the esc", {"\x1b", "OB"}, {X(80)}},
    {"split: function key", {"\x1b[1", "5~"}, {X(63)}},
    {"split: unknown sequence", {"\x1b[9", "9~q"}, {K('q')}},
    {"split: letter", {"\xc5", "\x91", "k"}, {K(0x8B), K('k')}},
};

class KeyDecoding : public testing::TestWithParam<KeyCase> {
 protected:
  static void SetUpTestSuite() { std::setlocale(LC_ALL, "C.UTF-8"); }
};

TEST_P(KeyDecoding, DeliversPcKeys) {
  const KeyCase& c = GetParam();
  // The long escape delay keeps the 20 ms pauses of the split cases well inside it.
  PipeTerminal terminal(c.parts.size() > 1 ? 1000 : pc::term::kEscapeDelayMs);
  const std::vector<InputEvent> events = terminal.Feed(c.parts);
  EXPECT_EQ(Describe(events), Describe(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Table, KeyDecoding, testing::ValuesIn(kKeyCases),
                         [](const testing::TestParamInfo<KeyCase>& param_info) {
                           std::string name;
                           for (char ch : std::string(param_info.param.name))
                             name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return name;
                         });

}  // namespace
