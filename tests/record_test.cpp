// Records of whole runs on the test host: a replay shows the frames the run showed, on a
// machine of any pace, and the player takes over where it ends; the file format's
// refusals of bad records.
#include "platform/record/record.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "game_driver.h"

namespace {

using namespace driver;
using Kind = pc::RecordEvent::Kind;

// A file name in the test's temporary directory, removed at the end of the test.
class TempFile {
 public:
  explicit TempFile(const char* name)
      : path_(std::filesystem::temp_directory_path() /
              (std::string("wormfield-") + std::to_string(getpid()) + "-" + name)) {
    std::filesystem::remove(path_);
  }
  ~TempFile() { std::filesystem::remove(path_); }
  std::string Path() const { return path_.string(); }
  std::string Bytes() const {
    std::string bytes;
    if (std::FILE* in = std::fopen(path_.c_str(), "rb")) {
      char chunk[4096];
      for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, in)) > 0;)
        bytes.append(chunk, got);
      std::fclose(in);
    }
    return bytes;
  }

 private:
  std::filesystem::path path_;
};

pc::Record Decoded(const std::string& bytes) {
  auto decoded = pc::DecodeRecord(bytes);
  if (auto* why = std::get_if<std::string>(&decoded)) ADD_FAILURE() << *why;
  return std::get_if<pc::Record>(&decoded) ? std::get<pc::Record>(decoded) : pc::Record{};
}

// A game with runs, turns and stops, both reports, a second game (a second seeding), and
// the menu left with Esc.
void PlayAGame(pc::TestHost& host) {
  host.SetTimeOfDay(TimeOfDayAvoiding({250, 260, 270, 280}));
  host.Press(kRight);
  host.PressAt(kStep * 3 + 1, kUp);
  host.PressAt(kStep * 5 + 1, Char('s'));
  host.Press(kLeft);
  host.PressAt(kStep * 9 + 1, kDown);
  host.PressAt(kStep * 11 + 1, Char('s'));
  for (pc::Key key : {kEsc, Char('x'), Char('1'), kEsc, Char('2'), Char('x'), Char('3'), kDown})
    host.Press(key);
  host.PressAt(kStep * 16, Char('s'));
  for (pc::Key key : {kEsc, Char('x'), Char('1')}) host.Press(key);
}

// The screens two runs showed, one by one, their times left out.
void ExpectSameScreens(const pc::TestHost& expected, const pc::TestHost& shown) {
  ASSERT_EQ(shown.Frames().size(), expected.Frames().size());
  for (std::size_t i = 0; i < expected.Frames().size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    const pc::ShownFrame &want = expected.Frames()[i], &got = shown.Frames()[i];
    ASSERT_EQ(got.mode, want.mode);
    if (want.mode == pc::Mode::kText) {
      ASSERT_EQ(got.text, want.text);
    } else {
      ASSERT_TRUE(got.graphics && want.graphics);
      ASSERT_EQ(*got.graphics, *want.graphics);
    }
  }
}

// ---------------------------------------------------------------------------------------
// Replays

class RecordTest : public ::testing::Test {
 protected:
  // Plays the game on `live`, recording it; the record written.
  pc::Record Record(pc::TestHost& live, std::optional<pc::ProgramExit>* exit = nullptr) {
    std::string why;
    auto file = pc::RecordFile::Create(path.Path(), false, "1.0.0", why);
    EXPECT_TRUE(file) << why;
    auto ended = RunRecorded(live, nullptr, &*file);
    if (exit) *exit = ended;
    return Decoded(path.Bytes());
  }
  TempFile path{"record"};
};

TEST_F(RecordTest, AReplayShowsTheRunsScreensAtItsPaceOnAnyMachine) {
  pc::TestHost live;
  PlayAGame(live);
  live.Press(kEsc);
  live.Press(kEsc);
  std::optional<pc::ProgramExit> live_exit;
  const pc::Record record = Record(live, &live_exit);
  ASSERT_TRUE(live_exit);
  const std::vector<pc::RecordEvent>& events = record.events;
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(std::count_if(events.begin(), events.end(),
                          [](const auto& e) { return e.kind == Kind::kTimeOfDay; }),
            2);
  EXPECT_EQ(events.back().kind, Kind::kEnd);

  struct Machine {
    const char* name;
    std::uint32_t jitter_seed;
    pc::Millis jitter;
  };
  for (const Machine machine : {Machine{"steady", 0, 0}, Machine{"slow and uneven", 7, 180}}) {
    SCOPED_TRACE(machine.name);
    pc::TestHost replay;
    replay.SetTimeOfDay(5000);  // another day: the seedings must come from the record
    replay.Jitter(machine.jitter_seed, machine.jitter);
    const auto exit = RunRecorded(replay, &record, nullptr);
    ASSERT_TRUE(exit);
    EXPECT_EQ(exit->status, live_exit->status);
    ExpectSameScreens(live, replay);
    if (machine.jitter == 0) {  // the recorded pace: each screen at its time
      for (std::size_t i = 0; i < live.Frames().size(); ++i)
        EXPECT_EQ(replay.Frames()[i].time, live.Frames()[i].time) << "frame " << i;
    }
  }
}

TEST_F(RecordTest, ThePlayersKeysWaitTillTheRecordEndsButSpaceSpeedsItUpAndCtrlBreakEndsIt) {
  pc::TestHost live;
  PlayAGame(live);
  live.Press(kEsc);
  live.Press(kEsc);
  const pc::Record record = Record(live);
  const pc::Millis length = live.Frames().back().time;

  pc::TestHost fast;
  fast.PressAt(0, Char(' '));
  fast.PressAt(1, kUp);  // would turn the running worm
  fast.PressAt(2, Char('3'));
  ASSERT_TRUE(RunRecorded(fast, &record, nullptr));
  ExpectSameScreens(live, fast);
  EXPECT_LT(fast.Frames().back().time * 4, length);
  EXPECT_GT(fast.Frames().back().time, 0);

  pc::TestHost broken;
  broken.BreakAt(kStep * 4);
  const auto exit = RunRecorded(broken, &record, nullptr);
  ASSERT_TRUE(exit);
  EXPECT_TRUE(exit->by_break);
  EXPECT_EQ(exit->status, 255);
  EXPECT_EQ(Row(broken.LastShown().text, 1), "^C");
}

// A run cut off (the program still waiting), replayed with more keys from the player: the
// game goes on live as one run with all the keys would, and a new record made meanwhile
// holds both parts.
TEST_F(RecordTest, WhereTheRecordEndsThePlayerTakesOverAndANewRecordHoldsBoth) {
  pc::TestHost cut;
  PlayAGame(cut);
  std::optional<pc::ProgramExit> cut_exit;
  const pc::Record record = Record(cut, &cut_exit);
  ASSERT_FALSE(cut_exit);
  ASSERT_NE(record.events.back().kind, Kind::kEnd);

  // The new game this part starts is seeded by the display's clock, the same in both.
  const auto more = [](pc::TestHost& host) {
    host.SetTimeOfDay(TimeOfDayAvoiding({250, 260, 270, 280}));
    for (pc::Key key : {kEsc, Char('3'), kRight}) host.Press(key);
    host.PressAt(kStep * 40, kEsc);
    for (pc::Key key : {Char('x'), Char('2'), Char('x'), kEsc}) host.Press(key);
  };
  pc::TestHost whole;
  PlayAGame(whole);
  more(whole);
  const auto whole_exit = RunRecorded(whole, nullptr, nullptr);
  ASSERT_TRUE(whole_exit);

  TempFile again("again");
  std::string why;
  auto file = pc::RecordFile::Create(again.Path(), false, "1.0.0", why);
  ASSERT_TRUE(file) << why;
  pc::TestHost carried_on;
  more(carried_on);
  ASSERT_TRUE(RunRecorded(carried_on, &record, &*file));
  ExpectSameScreens(whole, carried_on);

  pc::TestHost replay;
  const pc::Record both = Decoded(again.Bytes());
  ASSERT_TRUE(RunRecorded(replay, &both, nullptr));
  ExpectSameScreens(whole, replay);
}

// A display that ends the run at a moment, as a closed window does.
class ClosedAt : public pc::TestHost {
 public:
  explicit ClosedAt(pc::Millis moment) : moment_(moment) {}
  void Wait(pc::Keyboard& keyboard, std::optional<pc::Millis> deadline) override {
    if (Now() >= moment_) throw pc::ProgramExit{pc::kExitBreak, false, {}};
    pc::TestHost::Wait(keyboard, deadline);
  }

 private:
  pc::Millis moment_;
};

// A window closed while the worm runs: the replay shows the game up to that moment, and
// from there the player goes on.
TEST_F(RecordTest, AReplayRunsOnToTheMomentTheRunEndedThenThePlayerGoesOn) {
  const pc::Millis closing = kStep * 6 + 250;
  const auto start = [](pc::TestHost& host) {
    host.SetTimeOfDay(TimeOfDayAvoiding({250, 260, 270, 280}));
    host.Press(kRight);
  };
  const auto more = [&](pc::TestHost& host) {
    host.PressAt(closing + kStep * 3, Char('s'));
    for (pc::Key key : {kEsc, Char('x'), kEsc}) host.Press(key);
  };
  ClosedAt closed(closing);
  start(closed);
  const pc::Record record = Record(closed);
  ASSERT_EQ(record.events.back().kind, Kind::kEnd);
  EXPECT_GE(record.events.back().time, closing);

  pc::TestHost whole;
  start(whole);
  more(whole);
  ASSERT_TRUE(RunRecorded(whole, nullptr, nullptr));
  pc::TestHost carried_on;
  more(carried_on);
  ASSERT_TRUE(RunRecorded(carried_on, &record, nullptr));
  ExpectSameScreens(whole, carried_on);
  EXPECT_GT(whole.Frames().size(), closed.Frames().size() + 3);
}

// ---------------------------------------------------------------------------------------
// The file

TEST(RecordFile, EachEventIsInTheFileAsSoonAsItIsWrittenAndAnExistingFileIsKept) {
  TempFile path("file");
  std::string why;
  auto file = pc::RecordFile::Create(path.Path(), false, "1.0.0", why);
  ASSERT_TRUE(file) << why;
  pc::RecordEvent seed;
  seed.kind = Kind::kTimeOfDay;
  seed.time_of_day = 43200123;
  pc::RecordEvent key;
  key.look = 300;
  key.time = 70000;
  key.key = kUp;
  file->Write(seed);
  file->Write(key);
  const pc::Record record = Decoded(path.Bytes());  // the file still open
  EXPECT_EQ(record.version, "1.0.0");
  EXPECT_EQ(record.events, (std::vector<pc::RecordEvent>{seed, key}));

  EXPECT_FALSE(pc::RecordFile::Create(path.Path(), false, "1.0.0", why));
  EXPECT_NE(why.find("--force"), std::string::npos) << why;
  EXPECT_EQ(Decoded(path.Bytes()).events.size(), 2u);
  EXPECT_TRUE(pc::RecordFile::Create(path.Path(), true, "1.0.0", why));
  EXPECT_TRUE(Decoded(path.Bytes()).events.empty());

  EXPECT_FALSE(pc::RecordFile::Create("/nonexistent/dir/x.rec", true, "1.0.0", why));
  EXPECT_EQ(why, "No such file or directory");
}

TEST(RecordFormat, BadRecordsAreRefusedWithWhatIsWrong) {
  pc::Record good{"1.0.0", {}};
  pc::RecordEvent key;
  key.look = 2;
  key.time = 900;
  key.key = kRight;
  good.events.push_back(key);
  const std::string bytes = pc::EncodeRecord(good);
  const std::string header = pc::RecordHeader("1.0.0");
  // One event after the header, as its raw bytes: look delta << 2 | kind, time, payload.
  const auto with = [&](std::string event) { return header + event; };
  struct Case {
    const char* name;
    std::string bytes;
    const char* error;
  };
  const Case cases[] = {
      {"empty", "", "the file is empty"},
      {"another format", "GIF89a\x01\x02\x03\x04", "not a wormfield record"},
      {"a header cut off", bytes.substr(0, 5), "truncated record: its header is cut off"},
      {"an event cut off", bytes.substr(0, bytes.size() - 1),
       "truncated record: it ends inside an entry, at byte 19"},
      {"a newer format", std::string("WORMREC\x1a\x02", 9) + "\x05" + "1.0.0",
       "a record of a newer format (2) than this wormfield reads (1)"},
      {"a version name of control codes", std::string("WORMREC\x1a\x01\x02\x1b[", 12),
       "damaged record: a version name that is not printable at byte 9"},
      {"a key no PC has", with(std::string("\x04\x01\x00\xf0", 4)),
       "damaged record: a key no PC has (character 0, scan code 240) at byte 15"},
      {"a key before any look", with(std::string("\x00\x01\x61\x1e", 4)),
       "damaged record: input before the program looked at the keyboard at byte 15"},
      {"a time of day past midnight", with(std::string("\x02\x00\x80\xb8\x99\x29", 6)),
       "damaged record: a time of day past midnight at byte 15"},
      {"a number written too long", with(std::string("\x85\x00\x01\x61\x1e", 5)),
       "damaged record: a number written too long at byte 15"},
      {"a number beyond 64 bits", with("\xff\xff\xff\xff\xff\xff\xff\xff\xff\x7f"),
       "damaged record: a number too large at byte 15"},
      {"an absurd look count", with("\x80\x80\x80\x80\x80\x08\x01"),
       "damaged record: an absurd look count at byte 15"},
      {"data after the end", with(std::string("\x07\x01\x04\x01", 4)),
       "damaged record: data after its end at byte 17"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto decoded = pc::DecodeRecord(c.bytes);
    ASSERT_TRUE(std::holds_alternative<std::string>(decoded));
    EXPECT_EQ(std::get<std::string>(decoded), c.error);
  }
  EXPECT_EQ(Decoded(bytes).events, good.events);
}

}  // namespace
