// The page's program: plays the record the page was given (in its address, or a file
// dropped on it or opened) and goes on live, keeping the run as a record the page offers;
// after the program ends it waits for a key or a click and runs it again on a PC switched
// on anew, live.
#include <emscripten.h>

#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "platform/machine.h"
#include "platform/palette.h"
#include "platform/record/record.h"
#include "platform/record/recorded_host.h"
#include "platform/web/web_host.h"
#include "play/items.h"
#include "play/program.h"

namespace {

// Waits while the page reads the record it was given: its size in bytes, which
// PageCopyRecord then copies; -1 when there is none (or the page has said what was wrong).
EM_ASYNC_JS(int, PageLoadRecord, (), { return await wormfieldPage.loadRecord(); });
EM_JS(void, PageCopyRecord, (char* to), { HEAPU8.set(wormfieldPage.loadedRecord, to); });
// Says, in the picture's place, why the record given cannot be replayed.
EM_JS(void, PageRecordRefused, (const char* why),
      { wormfieldPage.recordRefused(UTF8ToString(why)); });
// Gives the page the run's record so far, for its link and its download.
EM_JS(void, PageRecordChanged, (const char* bytes, int size),
      { wormfieldPage.recordChanged(HEAPU8.slice(bytes, bytes + size)); });

// The record the page was given, when it has one that can be replayed.
std::optional<pc::Record> GivenRecord() {
  const int size = PageLoadRecord();
  if (size < 0) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(size), '\0');
  PageCopyRecord(bytes.data());
  auto decoded = pc::DecodeRecord(bytes);
  if (const auto* why = std::get_if<std::string>(&decoded)) {
    PageRecordRefused(why->c_str());
    return std::nullopt;
  }
  return std::get<pc::Record>(std::move(decoded));
}

// The items drawn as the player chose on the page; the game is the same.
void FollowColourBlind(bool on) { ItemColour = on ? kColourBlindItem : pc::colour::kRed; }

}  // namespace

int main() {
  std::optional<pc::Record> replay = GivenRecord();
  for (;;) {
    {
      pc::RecordFile record =
          pc::RecordFile::InMemory(WORMFIELD_VERSION, [](const std::string& bytes) {
            PageRecordChanged(bytes.data(), static_cast<int>(bytes.size()));
          });
      std::unique_ptr<pc::Host> host = pc::OpenWebHost(FollowColourBlind);
      pc::RecordedHost recorded(*host, replay ? &*replay : nullptr, &record);
      const pc::Attachment attached(recorded);
      pc::TheMachine().Run(RunProgram);
    }
    replay.reset();  // started again: live
    pc::WaitForRestart();
  }
}
