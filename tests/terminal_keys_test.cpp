// The terminal host's key decoding, driven through its real input path: byte sequences
// written into a pipe that the key reader reads as its terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/pc_keys.h"
#include "platform/terminal/key_input.h"
#include "platform/terminal/terminal_type.h"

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
    else
      text +=
          std::to_string(e.key.ch) + (e.key.ch == 0 ? "," + std::to_string(e.key.scan) : "") + " ";
  }
  return text;
}

// The key reader on a pipe the test writes into, as the host reads its terminal.
class PipeTerminal {
 public:
  explicit PipeTerminal(int escape_delay_ms, std::vector<pc::term::EscapeKey> escape_keys = {}) {
    EXPECT_EQ(pipe(fds_), 0);
    keys_.emplace(fds_[0], escape_delay_ms, std::move(escape_keys));
  }
  ~PipeTerminal() {
    close(fds_[0]);
    close(fds_[1]);
  }
  PipeTerminal(const PipeTerminal&) = delete;
  PipeTerminal& operator=(const PipeTerminal&) = delete;

  pc::term::KeyInput& keys() { return *keys_; }

  void Send(const std::string& bytes) {
    ASSERT_EQ(write(fds_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // Makes the pipe hold at least `bytes`, so that a flood is all there before it is read.
  void Hold(int bytes) { ASSERT_GE(fcntl(fds_[1], F_SETPIPE_SZ, bytes), bytes); }

  // One call of the reader.
  std::vector<InputEvent> ReadOnce() { return keys_->ReadAvailable(); }

  // Sends the parts with a pause between them, reading all the while, and returns every
  // event decoded once the last part has been read. The longest pause the writer actually
  // made (a loaded machine may stretch it) goes to *longest_pause.
  std::vector<InputEvent> Feed(const std::vector<std::string>& parts, int pause_ms = 20,
                               std::chrono::milliseconds* longest_pause = nullptr) {
    Send(parts.front());
    std::atomic<bool> sent{false};
    std::chrono::steady_clock::duration longest{};
    std::thread writer([&] {
      auto last = std::chrono::steady_clock::now();
      for (std::size_t i = 1; i < parts.size(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms));
        Send(parts[i]);
        const auto now = std::chrono::steady_clock::now();
        longest = std::max(longest, now - last);
        last = now;
      }
      sent = true;
    });
    std::vector<InputEvent> events;
    auto read = [&] {
      for (const InputEvent& e : keys_->ReadAvailable()) events.push_back(e);
    };
    while (!sent) {
      read();
      pollfd fd{fds_[0], POLLIN, 0};
      poll(&fd, 1, 5);
    }
    writer.join();
    read();
    if (longest_pause != nullptr)
      *longest_pause = std::chrono::duration_cast<std::chrono::milliseconds>(longest);
    return events;
  }

 private:
  int fds_[2] = {-1, -1};
  std::optional<pc::term::KeyInput> keys_;
};

struct KeyCase {
  const char* name;
  std::vector<std::string> parts;  // written one after the other, 20 ms apart
  std::vector<InputEvent> expected;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

const std::string kLongCsi = "\x1b[" + [] {
  std::string s;
  for (int i = 0; i < 129; ++i) s += "0;";
  return s;
}() + "3m";

const KeyCase kKeyCases[] = {
    {"printable", {"aZ1 ~"}, {K('a'), K('Z'), K('1'), K(' '), K('~')}},
    {"enter tab backspace", {"\r\t\b\x7f"}, {K(13), K(9), K(8), K(8)}},
    {"control codes, ctrl-2 as the PC has it",
     {"\x01\n\x1d", std::string(1, '\0')},
     {K(1), K(10), K(29), X(3)}},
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
    {"F11, F12 and F13 are no keys of the PC's", {"\x1b[23~\x1b[24~\x1b[25~x"}, {K('x')}},
    {"shift-tab", {"\x1b[Z"}, {X(15)}},
    // Shift, Ctrl and Alt with keys, as xterm sends them.
    {"shift with gray keys is the key alone",
     {"\x1b[1;2C\x1b[1;2D\x1b[1;2A\x1b[1;2B\x1b[1;2H\x1b[3;2~"},
     {X(77), X(75), X(72), X(80), X(71), X(83)}},
    {"ctrl with cursor and editing keys",
     {"\x1b[1;5D\x1b[1;5C\x1b[1;5H\x1b[1;5F\x1b[5;5~\x1b[6;5~"},
     {X(115), X(116), X(119), X(117), X(132), X(118)}},
    {"ctrl with up, down, insert, delete: no keys of the PC's",
     {"\x1b[1;5A\x1b[1;5B\x1b[2;5~\x1b[3;5~x"},
     {K('x')}},
    {"alt with gray keys: no keys of the PC's", {"\x1b[1;3C\x1b[1;3A\x1b[5;3~x"}, {K('x')}},
    {"function keys with shift, ctrl, alt",
     {"\x1b[1;2P\x1b[1;5Q\x1b[1;3R\x1b[15;2~\x1b[21;5~\x1b[17;3~\x1b[23;2~"},
     {X(84), X(95), X(106), X(88), X(103), X(109)}},
    {"alt with letters, digits, punctuation",
     {"\x1bx\x1bX\x1b"
      "1\x1b"
      "0\x1b-\x1b=\x1b;\x1b "},
     {X(45), X(45), X(120), X(129), X(130), X(131), K(' ')}},
    {"alt with control keys", {"\x1b\x01\x1b\r\x1b\t\x1b\x7fx"}, {X(30), K('x')}},
    {"alt with a key that sends a sequence", {"\x1b\x1b[Ay"}, {K('y')}},
    {"alt with esc, then esc", {"\x1b\x1b\x1b"}, {K(27)}},
    {"alt with a letter beyond ascii", {"\x1b\xc3\xa9x"}, {K('x')}},
    {"alt with a string introducer alone", {"\x1b]"}, {}},
    // xterm's modifier parameter with Meta (8) in it: Meta is taken as Alt.
    {"meta with keys is alt", {"\x1b[1;9P\x1b[1;13P\x1b[1;9Cx"}, {X(104), X(104), K('x')}},
    // The same keys as other terminals send them.
    {
        "modified keys whatever the terminal's entry",
        {"\x1b[1;5D\x1b[1;2C\x1b[1;5A\x1b[1;2P\x1b[1;5H"},
        {X(115), X(77), X(84), X(119)},
    },
    {
        "rxvt's modified keys",
        {"\x1bOd\x1b[c\x1b[5^\x1b[11^\x1b[3$"},
        {X(115), X(77), X(132), X(94), X(83)},
    },
    // The keypad in application mode: digits with NumLock, its corners by their sequence.
    {"application keypad digits",
     {"\x1bOx\x1bOw\x1bOp\x1bOn\x1bOj"},
     {K('8'), K('7'), K('0'), K('.'), K('*')}},
    {
        "application keypad under another terminal",
        {"\x1bOx\x1bOw\x1bOM"},
        {K('8'), K('7'), K(13)},
    },
    {"ctrl-c is ctrl-break, ctrl-z suspends",
     {"a\x03\x1a"
      "b"},
     {K('a'), kBreak, kSuspend, K('b')}},
    {"letters as code page 852",
     {"éőŰÖáü"},
     {K(0x82), K(0x8B), K(0xEB), K(0x99), K(0xA0), K(0x81)}},
    {"characters the code page lacks", {"ñ€日\U0001F600x"}, {K('x')}},
    {"unknown control sequence", {"\x1b[99~x"}, {K('x')}},
    {"focus reports", {"\x1b[I\x1b[Ox"}, {K('x')}},
    {"string sequences", {"\x1b]11;rgb:0000/0000/0000\x07\x1b]0;t\x1b\\x"}, {K('x')}},
    {"string sequence cut off by another", {"\x1bPq\x1b[Ax"}, {X(72), K('x')}},
    {"sequence broken off by a control byte", {"\x1b[12\rq"}, {K(13), K('q')}},
    // Sequences longer than any key are dropped to their end.
    {"long control sequence", {kLongCsi + "x"}, {K('x')}},
    {"long string sequence", {"\x1b]" + std::string(300, 'M') + "\x07y"}, {K('y')}},
    {"long device control string", {"\x1bP" + std::string(1000, '3') + "\x1b\\y"}, {K('y')}},
    // Mouse reports, X10's and SGR's.
    {"X10 mouse report", {"\x1b[M MMx"}, {K('x')}},
    {"SGR mouse reports", {"\x1b[<0;77;5M\x1b[<0;77;5mx"}, {K('x')}},
    {"urxvt mouse report", {"\x1b[32;77;5Mx"}, {K('x')}},
    {"garbage bytes",
     {"\xff\xfe\x80"
      "a\xc5"
      "b\xed\xa0\x80"
      "c\xc0\xaf"
      "d"},
     {K('a'), K('b'), K('c'), K('d')}},
    {"split: control sequence", {"\x1b[", "A"}, {X(72)}},
    {"split: after the esc", {"\x1b", "OB"}, {X(80)}},
    {"esc, then a key a moment later", {"\x1b", "x"}, {K(27), K('x')}},
    {"esc, then esc", {"\x1b", "\x1b"}, {K(27), K(27)}},
    {"esc, then an arrow", {"\x1b", "\x1b[A"}, {K(27), X(72)}},
    {"split: function key", {"\x1b[1", "5~"}, {X(63)}},
    {"split: modified key", {"\x1b[1;", "5D"}, {X(115)}},
    {"split: unknown sequence", {"\x1b[9", "9~q"}, {K('q')}},
    {"split: mouse report", {"\x1b[M", " M", "Mx"}, {K('x')}},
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

// An arrow whose Esc and the rest come apart by a slow link's delay is still the arrow with
// the escape delay the host uses. When the machine stalls the writer past that delay, the
// run says nothing and is made again.
// A megabyte of typing and a Ctrl-C after it, all waiting at once: the reader gives it a
// bounded part a call, so that the game steps between, every key in its order, the arrows
// across the parts' edges whole, and the Ctrl-C at the end.
TEST(KeyDecoding, AFloodIsTakenABoundedPartAtATime) {
  constexpr int kFlood = 1 << 20;
  PipeTerminal terminal(pc::term::kEscapeDelayMs);
  terminal.Hold(kFlood);
  const std::string unit = "abcd\x1b[A.";                // six keys, one of them an arrow
  const std::size_t units = (kFlood - 1) / unit.size();  // and the Ctrl-C
  std::string flood;
  for (std::size_t i = 0; i < units; ++i) flood += unit;
  terminal.Send(flood + "\x03");
  std::size_t keys = 0, arrows = 0, calls = 0, most = 0;
  bool broke = false;
  while (!broke) {
    const std::vector<InputEvent> part = terminal.ReadOnce();
    ASSERT_FALSE(part.empty()) << "the flood stopped after " << keys << " keys";
    ++calls;
    most = std::max(most, part.size());
    for (const InputEvent& e : part) {
      ASSERT_FALSE(broke) << "keys after the Ctrl-C";
      if (e.kind == InputEvent::Kind::kBreak) broke = true;
      if (e.kind != InputEvent::Kind::kKey) continue;
      ++keys;
      if (e.key.ch == 0 && e.key.scan == pc::scan::kUp) ++arrows;
    }
  }
  const std::size_t bound = pc::term::KeyInput::kReadsPerCall * 4096;
  EXPECT_LE(most, bound) << "one call took more than its part";
  EXPECT_GE(calls, flood.size() / bound);
  EXPECT_EQ(arrows, units);  // none cut at a part's edge
  EXPECT_EQ(keys, units * 6);
}

TEST(KeyDecoding, ArrowSplitBySlowLinkIsTheArrow) {
  std::setlocale(LC_ALL, "C.UTF-8");
  constexpr int kLinkDelayMs = 40;
  for (int attempt = 0; attempt < 10; ++attempt) {
    PipeTerminal terminal(pc::term::kEscapeDelayMs);
    std::chrono::milliseconds pause{};
    const std::vector<InputEvent> events = terminal.Feed({"\x1b", "[B"}, kLinkDelayMs, &pause);
    if (pause.count() >= pc::term::kEscapeDelayMs - 10) continue;  // stalled: no verdict
    EXPECT_EQ(Describe(events), Describe({X(80)}));
    return;
  }
  FAIL() << "the writer never kept to its pause";
}

// Every key a terminal's description names, sent as the description says, is the key the
// name says, in each terminal type the end-to-end tests run.
TEST(KeyDecoding, KeysOfTerminalDescriptionsAreTheirKeys) {
  std::setlocale(LC_ALL, "C.UTF-8");
  int tried = 0;
  for (const char* type : {"xterm", "xterm-256color", "xterm-direct", "tmux-256color", "screen",
                           "rxvt-unicode-256color", "linux", "vt220", "xterm-kitty"}) {
    SCOPED_TRACE(type);
    const pc::term::TypeDescription description = pc::term::DescribeType(type, STDIN_FILENO);
    if (!description.why_unusable.empty()) {
      ADD_FAILURE() << description.why_unusable;
      continue;
    }
    for (const pc::term::DescribedKey& key : pc::term::DescribedKeys()) {
      const char* sequence = pc::term::TerminfoString(key.capability.c_str());
      if (sequence == nullptr) continue;
      SCOPED_TRACE(key.capability);
      ++tried;
      PipeTerminal terminal(pc::term::kEscapeDelayMs, pc::term::EscapeKeysOfDescription());
      const std::optional<pc::Key> stroke = pc::PcKeystroke(key.press);
      std::vector<InputEvent> expected;
      if (stroke) expected.push_back({Kind::kKey, *stroke});
      EXPECT_EQ(Describe(terminal.Feed({sequence})), Describe(expected));
    }
    pc::term::ForgetType();
  }
  EXPECT_GT(tried, 100) << "the descriptions name the keys";
}

// The terminal's replies, whole or split anywhere after their Esc, alone or among keys, are
// set apart whole and never read as keys.
TEST(KeyDecoding, RepliesAreSetApartAndNeverKeys) {
  std::setlocale(LC_ALL, "C.UTF-8");
  const std::string kitty = "\x1b_Gi=31;OK\x1b\\";
  const std::string attributes = "\x1b[?63;1;2;4;6;9;15;16;17;18;21;22;28c";  // past 16 bytes
  const std::string mode = "\x1b[?2026;2$y", flags = "\x1b[?0u", cell = "\x1b[6;16;8t";
  const struct {
    const char* name;
    std::vector<std::string> parts;
    std::string replies;
    std::vector<InputEvent> keys;
  } cases[] = {
      {"whole",
       {kitty + mode + flags + cell + attributes},
       kitty + mode + flags + cell + attributes,
       {}},
      {"among keys",
       {"a\x1b[C" + kitty + "b" + attributes + "\x1b[D"},
       kitty + attributes,
       {K('a'), X(77), K('b'), X(75)}},
      {"split in the string", {"\x1b_Gi=3", "1;O", "K\x1b", "\\q"}, kitty, {K('q')}},
      {"split after the marker", {"\x1b[", "?62;", "4", "c"}, "\x1b[?62;4c", {}},
      {"split in a window report", {"\x1b[6;1", "6;8tz"}, cell, {K('z')}},
      {"split in a mode report", {"\x1b[?2026;", "2$", "y"}, mode, {}},
      {"split right after the Esc", {"\x1b", "[?62;4c"}, "\x1b[?62;4c", {}},
      {"graphics reply split right after the Esc", {"\x1b", "_Gi=31;OK\x1b\\"}, kitty, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The pauses of 300 ms are longer than the escape delay: only the wait for replies
    // keeps them together.
    PipeTerminal terminal(pc::term::kEscapeDelayMs);
    terminal.keys().ExpectReplies(true);
    EXPECT_EQ(Describe(terminal.Feed(c.parts, 300)), Describe(c.keys));
    EXPECT_EQ(terminal.keys().TakeReplies(), c.replies);
    EXPECT_EQ(terminal.keys().TakeReplies(), "");
  }
}

// While replies are awaited a lone Esc waits as long as a reply may come apart, and is then
// the Esc key with what follows as keys of their own; once the answers are in, or replies
// have been awaited too long, it waits the escape delay again.
TEST(KeyDecoding, LoneEscWaitsForRepliesOnlyWhileTheyMayCome) {
  std::setlocale(LC_ALL, "C.UTF-8");
  {
    PipeTerminal terminal(pc::term::kEscapeDelayMs);
    terminal.keys().ExpectReplies(true);
    terminal.Send("\x1b");
    EXPECT_EQ(Describe(terminal.ReadOnce()), Describe({K(27)}));
    EXPECT_EQ(Describe(terminal.Feed({"\x1b", "[A"}, 300)), Describe({X(72)}));
    EXPECT_EQ(Describe(terminal.Feed({"\x1b", "_x"}, 300)), Describe({K(27), K('_'), K('x')}));
    EXPECT_EQ(terminal.keys().TakeReplies(), "");
  }
  const struct {
    const char* name;
    bool awaited_too_long;
  } cases[] = {{"answers in", false}, {"awaited too long", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PipeTerminal terminal(pc::term::kEscapeDelayMs);
    terminal.keys().ExpectReplies(true);
    if (c.awaited_too_long)
      std::this_thread::sleep_for(std::chrono::milliseconds(pc::term::kRepliesAwaitedMs));
    else
      terminal.keys().ExpectReplies(false);
    EXPECT_EQ(Describe(terminal.Feed({"\x1b", "[A"}, 300)), Describe({K(27), K('['), K('A')}));
  }
}

// With the kitty keyboard protocol's "disambiguate escape codes", every key comes out as the
// same PC keystroke as its legacy bytes give (or none, as they give none: Alt-Enter has no
// keystroke on the PC); Esc needs no wait, Ctrl-Pause breaks.
TEST(KeyDecoding, KittyKeyboardKeysAreTheirLegacyKeystrokes) {
  std::setlocale(LC_ALL, "C.UTF-8");
  const struct {
    const char* name;
    std::string legacy, kitty;
  } rows[] = {
      {"esc", "\x1b", "\x1b[27u"},
      {"ctrl a", "\x01", "\x1b[97;5u"},
      {"ctrl shift a", "\x01", "\x1b[97;6u"},
      {"alt a",
       "\x1b"
       "a",
       "\x1b[97;3u"},
      {"alt shift a",
       "\x1b"
       "A",
       "\x1b[97;4u"},
      {"ctrl alt a", "\x1b\x01", "\x1b[97;7u"},
      {"meta a",
       "\x1b"
       "a",
       "\x1b[97;33u"},
      {"alt 1",
       "\x1b"
       "1",
       "\x1b[49;3u"},
      {"ctrl 2", std::string(1, '\0'), "\x1b[50;5u"},
      {"ctrl c", "\x03", "\x1b[99;5u"},
      {"ctrl z", "\x1a", "\x1b[122;5u"},
      {"shift tab", "\x1b[Z", "\x1b[9;2u"},
      {"alt enter", "\x1b\r", "\x1b[13;3u"},
      {"alt backspace", "\x1b\x7f", "\x1b[127;3u"},
      {"enter with num lock", "\r", "\x1b[13;129u"},
      {"f1", "\x1bOP", "\x1b[P"},
      {"f3", "\x1bOR", "\x1b[13~"},
      {"f4", "\x1bOS", "\x1b[S"},
      {"keypad 0", "\x1bOp", "\x1b[57399u"},
      {"keypad 9 with num lock", "\x1bOy", "\x1b[57408;129u"},
      {"keypad point", "\x1bOn", "\x1b[57409u"},
      {"keypad slash", "\x1bOo", "\x1b[57410u"},
      {"keypad star", "\x1bOj", "\x1b[57411u"},
      {"keypad minus", "\x1bOm", "\x1b[57412u"},
      {"keypad plus", "\x1bOk", "\x1b[57413u"},
      {"keypad enter", "\x1bOM", "\x1b[57414u"},
      {"keypad up", "\x1bOA", "\x1b[57419u"},
      {"keypad page down", "\x1b[6~", "\x1b[57422u"},
      {"keypad begin", "\x1bOE", "\x1b[57427u"},
      {"keypad delete with ctrl", "\x1b[3;5~", "\x1b[57426;5u"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    PipeTerminal legacy(pc::term::kEscapeDelayMs), kitty(pc::term::kEscapeDelayMs);
    const std::vector<InputEvent> expected = legacy.Feed({row.legacy});
    const std::vector<InputEvent> events = kitty.Feed({row.kitty});
    EXPECT_EQ(events, expected) << Describe(events) << " for " << Describe(expected);
  }
  const struct {
    const char* name;
    std::string kitty;
    std::vector<InputEvent> expected;
  } own[] = {
      {"ctrl pause", "\x1b[57362;5u", {kBreak}},
      {"pause alone", "\x1b[57362uq", {K('q')}},
      {"a key let go", "\x1b[97;5:3u\x1b[27;1:3uq", {K('q')}},
      {"a key repeated", "\x1b[27;1:2u", {K(27)}},
      {"caps lock and num lock", "\x1b[97;197u", {K(1)}},
      {"no number", "\x1b[;5uq", {K('q')}},
      {"no key of the pc's", "\x1b[57376u\x1b[1000000u\x1b[233;5uq", {K('q')}},
  };
  for (const auto& row : own) {
    SCOPED_TRACE(row.name);
    PipeTerminal kitty(pc::term::kEscapeDelayMs);
    EXPECT_EQ(Describe(kitty.Feed({row.kitty})), Describe(row.expected));
  }
}

// With every key reported as a sequence, its shifted key named and its event type marked
// (what held keys that count once ask the terminal for): a press is the key it would type,
// a release never a key, and a repeat the key again unless repeats are dropped.
TEST(KeyDecoding, KittyKeyEventsCountOnceWhereRepeatsAreDropped) {
  std::setlocale(LC_ALL, "C.UTF-8");
  const struct {
    const char* name;
    std::string kitty;
    std::vector<InputEvent> counted, dropped;  // keys repeats counting, and dropped
  } rows[] = {
      {"right pressed, repeated, let go",
       "\x1b[C\x1b[1;1:2C\x1b[1;1:2C\x1b[1;1:3C",
       {X(77), X(77), X(77)},
       {X(77)}},
      {"press marked as such", "\x1b[1;1:1A", {X(72)}, {X(72)}},
      {"shift left repeated", "\x1b[1;2D\x1b[1;2:2D", {X(75), X(75)}, {X(75)}},
      {"insert repeated", "\x1b[2~\x1b[2;1:2~\x1b[2;1:3~", {X(82), X(82)}, {X(82)}},
      {"a letter repeated", "\x1b[120u\x1b[120;1:2u\x1b[120;1:3u", {K('x'), K('x')}, {K('x')}},
      {"esc repeated", "\x1b[27u\x1b[27;1:2u", {K(27), K(27)}, {K(27)}},
      {"enter", "\x1b[13u\x1b[13;1:3u", {K(13)}, {K(13)}},
      {"shift's own key, pressed and let go", "\x1b[57441;2u\x1b[57441;1:3uq", {K('q')}, {K('q')}},
      {"shift 1: the shifted key named", "\x1b[49:33;2u", {K('!')}, {K('!')}},
      {"shift a", "\x1b[97:65;2u", {K('A')}, {K('A')}},
      {"caps lock a, and with shift",
       "\x1b[97;65u\x1b[97:65;66u",
       {K('A'), K('a')},
       {K('A'), K('a')}},
      {"a letter beyond ascii, and with shift",
       "\x1b[246u\x1b[246:214;2u",
       {K(0x94), K(0x99)},
       {K(0x94), K(0x99)}},
      {"ctrl c", "\x1b[99;5u", {kBreak}, {kBreak}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    for (const bool drop : {false, true}) {
      PipeTerminal kitty(pc::term::kEscapeDelayMs);
      kitty.keys().DropRepeats(drop);
      EXPECT_EQ(Describe(kitty.Feed({row.kitty})), Describe(drop ? row.dropped : row.counted))
          << (drop ? "dropped" : "counted");
    }
  }
}

}  // namespace
