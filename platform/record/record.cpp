// The record's file format: a header, then one event after another, numbers as varints
// and each event's look and time as the difference from the event before.
#include "platform/record/record.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <bitset>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/pc_keys.h"

namespace pc {
namespace {

// Encodes and decodes a run's record in memory and moves it to and from files. Decoding goes from
// ReadRecordFile through DecodeRecord to ReadHeader and ReadEvent, which share one Reader holding
// the position and the error text. Encoding goes through RecordHeader and EncodeEvent, whether for
// a whole Record or one event at a time by RecordFile. Both directions need the previous event, so
// events must be handled in order, starting with none.
constexpr std::string_view kMagic = "WORMREC\x1a";
constexpr std::size_t kMaxVersionBytes = 64;
// Far beyond any run: a look every millisecond for a year; a hundred days of program time.
constexpr std::uint64_t kMaxLook = std::uint64_t{1} << 35;
constexpr std::uint64_t kMaxTime = std::uint64_t{100} * 24 * 3600 * 1000;
// 86,400,000, so the last time of day accepted is 86,399,999.
constexpr std::uint64_t kDayMillis = std::uint64_t{24} * 3600 * 1000;

// ---------------------------------------------------------------------------------------
// Writing

void PutVarint(std::string& out, std::uint64_t value) {
  // Seven bits go out at a time, the lowest first, with the high bit set on bytes that have more
  // after them. 300 gives 0xAC (44 with the high bit), then 0x02; 0 still gives one byte. This is
  // the shortest form, which Reader::Varint insists on.
  while (value >= 0x80) {
    out.push_back(static_cast<char>((value & 0x7F) | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<char>(value));
}

// ---------------------------------------------------------------------------------------
// Reading

// The keystrokes a PC keyboard can deliver: those of its key table, and any character
// code without a scan code (entered with Alt and the keypad, or typed in a terminal).
const std::bitset<0x10000>& PcKeystrokes() {
  // Built on the first call and kept; a key's bit is at scan code * 256 + character.
  static const std::bitset<0x10000> keys = [] {
    std::bitset<0x10000> all;
    for (unsigned ch = 1; ch < 0x100; ++ch) all.set(ch);
    for (unsigned cap = 0; cap <= static_cast<unsigned>(Keycap::kRight); ++cap) {
      // 32 covers each combination of the five mod bits, 1 to 16.
      for (unsigned mods = 0; mods < 32; ++mods) {
        const auto key = PcKeystroke(KeyPress{static_cast<Keycap>(cap), mods});
        if (key) all.set(std::size_t{key->scan} << 8 | key->ch);
      }
    }
    return all;
  }();
  return keys;
}

// The bytes front to back; a failure says what is wrong and where.
class Reader {
 public:
  // Keeps a view, so the bytes must outlive the reader. `start` must not be past their end, as
  // Bytes subtracts the position from the size.
  Reader(std::string_view bytes, std::size_t start) : bytes_(bytes), pos_(start) {}

  bool AtEnd() const { return pos_ >= bytes_.size(); }
  std::size_t Position() const { return pos_; }

  bool Byte(std::uint8_t& value) {
    if (AtEnd()) return Truncated();
    value = static_cast<std::uint8_t>(bytes_[pos_++]);
    return true;
  }
  // A varint in its shortest form, of at most 64 bits.
  bool Varint(std::uint64_t& value) {
    const std::size_t start = pos_;
    value = 0;
    for (int shift = 0;; shift += 7) {
      std::uint8_t byte = 0;
      if (!Byte(byte)) return false;
      // The tenth byte has room for bit 63 alone. A value above 1 would overflow or announce an
      // eleventh byte, so this check also ends the loop.
      if (shift == 63 && byte > 1) return Fail("a number too large", start);
      value |= std::uint64_t{byte & 0x7Fu} << shift;
      if ((byte & 0x80) == 0) {
        // A last byte of 0 adds nothing: 0x80 0x00 would be another spelling of 0. Refusing it
        // leaves one encoding for each number.
        if (byte == 0 && shift > 0) return Fail("a number written too long", start);
        return true;
      }
    }
  }
  bool Bytes(std::size_t count, std::string_view& value) {
    // Compared with what is left rather than by adding to pos_, so a huge count cannot overflow.
    if (bytes_.size() - pos_ < count) return Truncated();
    value = bytes_.substr(pos_, count);
    pos_ += count;
    return true;
  }
  // Returns false, as Refuse and Truncated do, so that a caller can report and give up in one
  // return statement.
  bool Fail(const std::string& what, std::size_t at) {
    error_ = "damaged record: " + what + " at byte " + std::to_string(at);
    return false;
  }
  // For bytes that are not damaged but cannot be read here; the text goes out without the "damaged
  // record" prefix.
  bool Refuse(const std::string& why) {
    error_ = why;
    return false;
  }
  bool Truncated() {
    error_ = "truncated record: it ends inside an entry, at byte " + std::to_string(bytes_.size());
    return false;
  }
  const std::string& Error() const { return error_; }

 private:
  std::string_view bytes_;
  std::size_t pos_;
  std::string error_;
};

bool ReadHeader(Reader& in, Record& record) {
  std::uint64_t format = 0;
  if (!in.Varint(format)) return false;
  if (format == 0) return in.Fail("an unknown format 0", kMagic.size());
  // Formats from 1 up to kRecordFormat go on and are read by the same code.
  if (format > kRecordFormat) {
    return in.Refuse("a record of a newer format (" + std::to_string(format) +
                     ") than this wormfield reads (" + std::to_string(kRecordFormat) + ")");
  }
  std::uint64_t length = 0;
  // Taken before the length is read, so errors about the version name point at its entry's start.
  const std::size_t at = in.Position();
  if (!in.Varint(length)) return false;
  if (length > kMaxVersionBytes) return in.Fail("a version name too long", at);
  std::string_view version;
  if (!in.Bytes(static_cast<std::size_t>(length), version)) return false;
  // Accepts 0x21 to 0x7E. Where char is signed, bytes from 0x80 up are negative and fail the first
  // comparison; where it is unsigned, they fail the second.
  for (const char c : version)
    if (c <= 0x20 || c >= 0x7F) return in.Fail("a version name that is not printable", at);
  record.version = version;
  return true;
}

bool ReadEvent(Reader& in, RecordEvent& event, const RecordEvent* previous) {
  const std::size_t at = in.Position();
  std::uint64_t head = 0, time_delta = 0;
  if (!in.Varint(head) || !in.Varint(time_delta)) return false;
  // The low two bits are the kind and the rest is the look difference: a head of 21 is kind 1,
  // five looks on.
  event.kind = static_cast<RecordEvent::Kind>(head & 3);
  const std::uint64_t look_before = previous ? previous->look : 0;
  const auto time_before = static_cast<std::uint64_t>(previous ? previous->time : 0);
  // The limits hold for the running totals. The previous event passed the same checks, so neither
  // subtraction can go below zero, and the sums below cannot overflow.
  if ((head >> 2) > kMaxLook - look_before) return in.Fail("an absurd look count", at);
  if (time_delta > kMaxTime - time_before) return in.Fail("an absurd program time", at);
  event.look = look_before + (head >> 2);
  event.time = static_cast<Millis>(time_before + time_delta);
  switch (event.kind) {
    case RecordEvent::Kind::kKey: {
      std::uint8_t ch = 0, scan = 0;
      if (!in.Byte(ch) || !in.Byte(scan)) return false;
      event.key = Key{ch, scan};
      // Tested after both bytes are read, so a cut-off key is reported as truncated and not as an
      // impossible one.
      if (!PcKeystrokes().test(std::size_t{scan} << 8 | ch))
        return in.Fail("a key no PC has (character " + std::to_string(ch) + ", scan code " +
                           std::to_string(scan) + ")",
                       at);
      break;
    }
    case RecordEvent::Kind::kTimeOfDay: {
      std::uint64_t time_of_day = 0;
      if (!in.Varint(time_of_day)) return false;
      if (time_of_day >= kDayMillis) return in.Fail("a time of day past midnight", at);
      event.time_of_day = static_cast<Millis>(time_of_day);
      break;
    }
    case RecordEvent::Kind::kBreak:
    case RecordEvent::Kind::kEnd:
      break;
  }
  // This tests the total, not the difference. A time of day or the end may still come at look 0.
  if (event.look == 0 &&
      (event.kind == RecordEvent::Kind::kKey || event.kind == RecordEvent::Kind::kBreak))
    return in.Fail("input before the program looked at the keyboard", at);
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The format

std::string RecordHeader(std::string_view version) {
  std::string out(kMagic);
  PutVarint(out, kRecordFormat);
  PutVarint(out, version.size());
  out += version;
  return out;
}

// The look and time must not be below the previous event's, since a varint has no negative
// numbers. A null `previous` counts both from 0.
std::string EncodeEvent(const RecordEvent& event, const RecordEvent* previous) {
  std::string out;
  const std::uint64_t look_before = previous ? previous->look : 0;
  const Millis time_before = previous ? previous->time : 0;
  PutVarint(out, (event.look - look_before) << 2 | static_cast<std::uint64_t>(event.kind));
  PutVarint(out, static_cast<std::uint64_t>(event.time - time_before));
  if (event.kind == RecordEvent::Kind::kKey) {
    out.push_back(static_cast<char>(event.key.ch));
    out.push_back(static_cast<char>(event.key.scan));
  } else if (event.kind == RecordEvent::Kind::kTimeOfDay) {
    PutVarint(out, static_cast<std::uint64_t>(event.time_of_day));
  }
  return out;
}

std::string EncodeRecord(const Record& record) {
  std::string out = RecordHeader(record.version);
  const RecordEvent* previous = nullptr;
  for (const RecordEvent& event : record.events) {
    out += EncodeEvent(event, previous);
    // Points into record.events, which stays unchanged during the loop.
    previous = &event;
  }
  return out;
}

std::variant<Record, std::string> DecodeRecord(std::string_view bytes) {
  if (bytes.empty()) return std::string("the file is empty");
  // Compares as much of the magic as there is, so a file holding just "WORM" passes here and is
  // called truncated below, while other text is called no record.
  if (!bytes.starts_with(kMagic.substr(0, std::min(bytes.size(), kMagic.size()))))
    return std::string("not a wormfield record");
  if (bytes.size() < kMagic.size()) return std::string("truncated record: its header is cut off");
  Reader in(bytes, kMagic.size());
  Record record;
  if (!ReadHeader(in, record)) return in.Error();
  // A record may stop after any whole event, or after the header; an end event is not required,
  // but nothing may follow one.
  while (!in.AtEnd()) {
    if (!record.events.empty() && record.events.back().kind == RecordEvent::Kind::kEnd) {
      in.Fail("data after its end", in.Position());
      return in.Error();
    }
    RecordEvent event;
    // The pointer to the last event is used before push_back, which may move the events.
    if (!ReadEvent(in, event, record.events.empty() ? nullptr : &record.events.back()))
      return in.Error();
    record.events.push_back(event);
  }
  return record;
}

std::variant<Record, std::string> ReadRecordFile(const std::string& path) {
  // O_NONBLOCK keeps open from waiting for a writer when the path is a FIFO, which the
  // regular-file check then refuses.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::string(std::strerror(errno));
  struct stat info {};
  std::string bytes;
  std::string error;
  if (fstat(fd, &info) != 0) {
    error = std::strerror(errno);
  } else if (!S_ISREG(info.st_mode)) {
    error = "not a regular file";
  } else if (static_cast<std::uint64_t>(info.st_size) > kMaxRecordBytes) {
    error = "too large for a record";
  } else {
    std::array<char, 65536> chunk;
    for (;;) {
      const ssize_t got = read(fd, chunk.data(), chunk.size());
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        error = std::strerror(errno);
        break;
      }
      if (got == 0) break;
      bytes.append(chunk.data(), static_cast<std::size_t>(got));
      // Checked again while reading, because the file can grow after fstat gave its size.
      if (bytes.size() > kMaxRecordBytes) {
        error = "too large for a record";
        break;
      }
    }
  }
  // Reached after failures too; their text is already in `error`, so close cannot disturb it
  // through errno.
  close(fd);
  if (!error.empty()) return error;
  return DecodeRecord(bytes);
}

// ---------------------------------------------------------------------------------------
// Writing as the run goes

int CreateOutputFile(const std::string& path, bool overwrite, std::string& why) {
  // Without `overwrite`, O_EXCL makes open fail with EEXIST rather than touch an existing file.
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (overwrite ? O_TRUNC : O_EXCL);
  const int fd = open(path.c_str(), flags, 0644);
  if (fd < 0) {
    why = std::strerror(errno);
    if (errno == EEXIST) why += " (--force overwrites it)";
  }
  return fd;
}

std::optional<RecordFile> RecordFile::Create(const std::string& path, bool overwrite,
                                             std::string_view version, std::string& why) {
  const int fd = CreateOutputFile(path, overwrite, why);
  if (fd < 0) return std::nullopt;
  // From here `file` owns the descriptor, and its destructor closes it if the header cannot be
  // written.
  RecordFile file(fd);
  if (!file.WriteAll(RecordHeader(version))) {
    why = file.failure_;
    return std::nullopt;
  }
  return file;
}

RecordFile RecordFile::InMemory(std::string_view version, Changed changed) {
  RecordFile file(-1);
  // Set before the header is written, so the first call to `changed` gets the header alone. The
  // descriptor of -1 is what sends WriteAll to memory.
  file.changed_ = std::move(changed);
  file.WriteAll(RecordHeader(version));
  return file;
}

// Leaves -1 in `other`, so that its destructor does not close the descriptor taken over.
RecordFile::RecordFile(RecordFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      memory_(std::move(other.memory_)),
      changed_(std::move(other.changed_)),
      last_(std::move(other.last_)),
      failure_(std::move(other.failure_)) {}

RecordFile& RecordFile::operator=(RecordFile&& other) noexcept {
  // Without this test, assigning a file to itself would close its descriptor and keep the number.
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    memory_ = std::move(other.memory_);
    changed_ = std::move(other.changed_);
    last_ = std::move(other.last_);
    failure_ = std::move(other.failure_);
  }
  return *this;
}

RecordFile::~RecordFile() {
  if (fd_ >= 0) close(fd_);
}

void RecordFile::Write(const RecordEvent& event) {
  // After a failure nothing more is written: the file may end inside an entry, and later
  // differences would count from an event it lacks. For the same reason last_ moves on only after
  // a full write.
  if (!failure_.empty()) return;
  if (WriteAll(EncodeEvent(event, last_ ? &*last_ : nullptr))) last_ = event;
}

bool RecordFile::WriteAll(std::string_view bytes) {
  if (fd_ < 0) {
    memory_ += bytes;
    // Passes the whole record so far, not just the new bytes.
    if (changed_) changed_(memory_);
    return true;
  }
  // write may take fewer bytes than asked, so the rest is offered again.
  while (!bytes.empty()) {
    const ssize_t wrote = write(fd_, bytes.data(), bytes.size());
    if (wrote < 0 && errno == EINTR) continue;
    // Zero counts as a failure too, or the loop could go round forever without progress.
    if (wrote <= 0) {
      failure_ = wrote < 0 ? std::strerror(errno) : "nothing written";
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return true;
}

}  // namespace pc
