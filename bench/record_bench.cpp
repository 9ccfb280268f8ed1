// Figures of records: a two-minute game's record and link, a 10 000-step record replayed on
// the test host, and a 2 000-step game rendered to GIF. The worm runs a square of ten cells
// a side, as in the memory benchmark; the two-minute game opens both reports too.
// usage: bench_record DIRECTORY (for the files it writes); prints "name value" lines.
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <variant>

#include "platform/machine.h"
#include "platform/pc_keys.h"
#include "platform/record/record.h"
#include "platform/record/recorded_host.h"
#include "platform/record/render_host.h"
#include "platform/test/test_host.h"
#include "play/game_state.h"
#include "play/program.h"

namespace {

constexpr pc::Millis kStep = 500;
constexpr pc::Key kEsc{pc::ascii::kEsc, 0};

// The test host without its record of frames, which would grow with every step.
class QuietHost : public pc::TestHost {
 public:
  void Show(const pc::Screen&) override {}
};

// Scripts a game of `steps` steps around the square; with `reports`, the listing and the
// count are opened before the menu is left. Returns the keys scripted.
int Square(pc::TestHost& host, long steps, bool reports) {
  const pc::Key arrows[] = {pc::Extended(pc::scan::kRight), pc::Extended(pc::scan::kDown),
                            pc::Extended(pc::scan::kLeft), pc::Extended(pc::scan::kUp)};
  host.SetTimeOfDay(4321);  // the first item off the square
  host.Press(arrows[0]);
  const long sides = steps / 10;
  for (long i = 1; i < sides; ++i) host.PressAt(kStep * (10 * i - 1) + 1, arrows[i % 4]);
  host.PressAt(kStep * (10 * sides - 1) + 1, kEsc);
  int keys = static_cast<int>(sides) + 1;
  for (const pc::Key key :
       {pc::Key{' ', 0x39}, pc::Key{'1', 2}, kEsc, pc::Key{'2', 3}, pc::Key{'x', 0x2D}}) {
    if (!reports && key.ch != ' ') continue;
    host.Press(key);
    ++keys;
  }
  host.Press(kEsc);
  return keys + 1;
}

// Runs the program on the display through a recorded host; the steps the game took.
int Run(pc::Host& display, const pc::Record* replay, pc::RecordFile* file, bool end_with_record) {
  Game = GameState{};
  pc::RecordedHost host(display, replay, file);
  if (end_with_record) host.EndWithRecord();
  const pc::Attachment attached(host);
  pc::TheMachine().Run(RunProgram);
  return Game.StepNo - 1;
}

// Records the game on the test host into the file; the record read back.
pc::Record Recorded(const std::string& path, long steps, bool reports, int& keys) {
  QuietHost host;
  host.RecordGraphics(false);
  keys = Square(host, steps, reports);
  std::string why;
  auto file = pc::RecordFile::Create(path, true, "bench", why);
  if (!file) {
    std::fprintf(stderr, "bench_record: %s: %s\n", path.c_str(), why.c_str());
    std::exit(1);
  }
  Run(host, nullptr, &*file, false);
  auto read = pc::ReadRecordFile(path);
  if (const auto* error = std::get_if<std::string>(&read)) {
    std::fprintf(stderr, "bench_record: %s: %s\n", path.c_str(), error->c_str());
    std::exit(1);
  }
  return std::get<pc::Record>(read);
}

// The length of the page's link to the record: raw deflate, URL-safe base64 unpadded.
std::size_t LinkLength(const std::string& bytes) {
  z_stream z{};
  deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, bytes.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  const std::size_t compressed = z.total_out;
  deflateEnd(&z);
  return std::string("wormfield.html#record=").size() + (compressed * 4 + 2) / 3;
}

double MillisSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path dir = argc > 1 ? argv[1] : ".";
  int keys = 0;

  // A two-minute game: 240 steps.
  const std::string game_path = dir / "two-minutes.rec";
  pc::Record game = Recorded(game_path, 240, true, keys);
  const std::string bytes = pc::EncodeRecord(game);
  const std::size_t header = pc::RecordHeader(game.version).size();
  std::printf("game_ms %lld\n", static_cast<long long>(game.events.back().time));
  std::printf("game_keys %d\n", keys);
  std::printf("game_bytes %zu\n", bytes.size());
  std::printf("bytes_per_key %.1f\n", static_cast<double>(bytes.size() - header) / keys);
  std::printf("link_bytes %zu\n", LinkLength(bytes));

  // A 10 000-step record replayed on the test host, the best of five.
  const pc::Record long_game = Recorded(dir / "10000-steps.rec", 10000, false, keys);
  double best = 1e300;
  int steps = 0;
  for (int i = 0; i < 5; ++i) {
    QuietHost host;
    host.RecordGraphics(false);
    const auto start = std::chrono::steady_clock::now();
    steps = Run(host, &long_game, nullptr, false);
    best = std::min(best, MillisSince(start));
  }
  std::printf("replay_steps %d\n", steps);
  std::printf("replay_bytes %zu\n", pc::EncodeRecord(long_game).size());
  std::printf("replay_ms %.1f\n", best);

  // A 2 000-step game rendered to GIF.
  const pc::Record render_game = Recorded(dir / "2000-steps.rec", 2000, false, keys);
  const std::string gif = dir / "2000-steps.gif";
  std::string why;
  auto render = pc::RenderHost::Open(gif, true, why);
  if (!render) {
    std::fprintf(stderr, "bench_record: %s: %s\n", gif.c_str(), why.c_str());
    return 1;
  }
  const auto start = std::chrono::steady_clock::now();
  steps = Run(*render, &render_game, nullptr, true);
  const double rendering = MillisSince(start);
  std::printf("render_steps %d\n", steps);
  std::printf("render_ms %.1f\n", rendering);
  std::printf("render_frames %ld\n", render->Frames());
  std::printf("gif_bytes %ju\n", static_cast<std::uintmax_t>(std::filesystem::file_size(gif)));
  return render->Failure().empty() ? 0 : 1;
}
