// A record of a run of the program: everything that decides it (the time of day at each
// seeding, every keystroke and Ctrl-Break with the look at the keyboard that took it in),
// its program times for pacing, and the file format that holds it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/host.h"
#include "platform/keyboard.h"

namespace pc {

// One thing the machine took in. `look` counts the program's looks at the keyboard
// (KeyPressed's poll, ReadKey's wait, Delay's wait) from 1; `time` is the program time.
struct RecordEvent {
  enum class Kind : std::uint8_t { kKey, kBreak, kTimeOfDay, kEnd };
  Kind kind = Kind::kKey;
  std::uint64_t look = 0;
  Millis time = 0;
  Key key;                 // kKey: the keystroke
  Millis time_of_day = 0;  // kTimeOfDay: what the random generator was seeded with
  bool operator==(const RecordEvent&) const = default;
};

struct Record {
  std::string version;  // the program's version that wrote it
  std::vector<RecordEvent> events;
};

// The format's number; a record with a larger one comes from a newer program.
inline constexpr std::uint64_t kRecordFormat = 1;
// The largest record file read, far above any real game's.
inline constexpr std::size_t kMaxRecordBytes = 16 << 20;

// The bytes of a record's header: the magic number, the format and the version.
std::string RecordHeader(std::string_view version);
// The bytes of one event, after the one before it (none: the first).
std::string EncodeEvent(const RecordEvent& event, const RecordEvent* previous);
// A whole record as bytes.
std::string EncodeRecord(const Record& record);
// The record in the bytes, or what is wrong with them, as words for a one-line message.
std::variant<Record, std::string> DecodeRecord(std::string_view bytes);
// The record in a file, or what is wrong with it (the file cannot be read, or its bytes).
std::variant<Record, std::string> ReadRecordFile(const std::string& path);

// Opens `path` to write a new output into: a file made anew, or an existing one emptied
// when `overwrite`. Its descriptor, or -1 with why it cannot be made said in `why`.
int CreateOutputFile(const std::string& path, bool overwrite, std::string& why);

// Writes a record to a file as the run goes: each event reaches the file with one write,
// not held in a buffer, so a run that is cut off leaves what it played. Or keeps it in
// memory, for a host that offers it to the player.
class RecordFile {
 public:
  // Keeps the record in memory; `changed` is called with its bytes after each event.
  using Changed = std::function<void(const std::string& bytes)>;
  static RecordFile InMemory(std::string_view version, Changed changed);
  // Creates the file (an existing one only when `overwrite`) and writes the header. Empty
  // when it cannot, with the reason in `why`.
  static std::optional<RecordFile> Create(const std::string& path, bool overwrite,
                                          std::string_view version, std::string& why);
  RecordFile(RecordFile&& other) noexcept;
  RecordFile& operator=(RecordFile&& other) noexcept;
  ~RecordFile();

  // Writes the event, which follows those written before. After a failed write the file
  // takes nothing more, and Failure() says why.
  void Write(const RecordEvent& event);
  const std::string& Failure() const { return failure_; }

 private:
  explicit RecordFile(int fd) : fd_(fd) {}
  bool WriteAll(std::string_view bytes);

  int fd_ = -1;  // none: in memory
  std::string memory_;
  Changed changed_;
  std::optional<RecordEvent> last_;
  std::string failure_;
};

}  // namespace pc
