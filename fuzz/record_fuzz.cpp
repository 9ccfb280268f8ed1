// Fuzz target: the record reader with any bytes. A record it takes is written back as the
// same bytes (the format has one spelling for each record), and plays back on the test
// host without a fault.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "fuzz/fuzz_input.h"  // IWYU pragma: keep (FUZZ_CHECK)
#include "platform/machine.h"
#include "platform/record/record.h"
#include "platform/record/recorded_host.h"
#include "platform/test/test_host.h"
#include "play/game_state.h"
#include "play/program.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto decoded = pc::DecodeRecord(bytes);
  if (const auto* why = std::get_if<std::string>(&decoded)) {
    FUZZ_CHECK(!why->empty());
    return 0;
  }
  const pc::Record& record = std::get<pc::Record>(decoded);
  FUZZ_CHECK(pc::EncodeRecord(record) == bytes);

  Game = GameState{};
  pc::TestHost display;
  display.RecordGraphics(false);
  pc::RecordedHost host(display, &record, nullptr);
  const pc::Attachment attached(host);
  try {
    pc::TheMachine().Run(RunProgram);
  } catch (const pc::ScriptEnded&) {
    // the record ended and the player has no keys: the program waits for ever
  }
  return 0;
}
