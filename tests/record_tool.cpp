// The end-to-end tests' and benchmarks' way to the test host: plays a scripted game there
// with a record made of it, or replays a record there and prints what it showed last.
//   wormfield_record_tool play OUT.rec KEY[@MS]...   (keys: right left up down esc, or a
//                                                     character; @MS: at that program time)
//   wormfield_record_tool replay IN.rec [PICTURE.pgm [KEY...]]
// replay prints the exit status (or "waiting"), the mode and the last text screen's rows;
// the picture is the last screen's colour indices, 640 pixels wide, as a PGM of 16 greys.
// The keys after it are the player's, typed once the record has ended.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "game_driver.h"
#include "platform/picture/picture.h"
#include "platform/record/record.h"

namespace {

using namespace driver;

std::optional<pc::Key> KeyNamed(std::string_view name) {
  if (name == "right") return kRight;
  if (name == "left") return kLeft;
  if (name == "up") return kUp;
  if (name == "down") return kDown;
  if (name == "esc") return kEsc;
  if (name.size() == 1) return Char(name[0]);
  return std::nullopt;
}

// The test host keeping the last graphics screen it was shown, however long the run.
class LastScreen : public pc::TestHost {
 public:
  void Show(const pc::Screen& screen) override {
    if (screen.mode == pc::Mode::kGraphics) graphics_ = screen.graphics.ShownPixels();
    pc::TestHost::Show(screen);
  }
  const std::vector<std::uint8_t>& Graphics() const { return graphics_; }

 private:
  std::vector<std::uint8_t> graphics_;
};

// Puts the keys KEY[@MS] into the host's script; false (said) for a key it does not know.
bool Script(pc::TestHost& host, const std::vector<std::string>& keys) {
  for (const std::string& word : keys) {
    const std::size_t at = word.find('@');
    const auto key = KeyNamed(std::string_view(word).substr(0, at));
    if (!key) {
      std::fprintf(stderr, "no such key: %s\n", word.c_str());
      return false;
    }
    if (at == std::string::npos)
      host.Press(*key);
    else
      host.PressAt(std::atoll(word.c_str() + at + 1), *key);
  }
  return true;
}

int Play(const std::string& path, const std::vector<std::string>& keys) {
  pc::TestHost host;
  host.RecordGraphics(false);
  host.SetTimeOfDay(TimeOfDayAvoiding({250, 260, 270, 280}));
  if (!Script(host, keys)) return 2;
  std::string why;
  auto file = pc::RecordFile::Create(path, true, "test", why);
  if (!file) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), why.c_str());
    return 1;
  }
  RunRecorded(host, nullptr, &*file);
  return 0;
}

int Replay(const std::string& path, const char* picture_path,
           const std::vector<std::string>& then) {
  auto read = pc::ReadRecordFile(path);
  if (const auto* why = std::get_if<std::string>(&read)) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), why->c_str());
    return 1;
  }
  LastScreen host;
  host.RecordGraphics(false);
  // The replay hands the display's keys to the game only once the record has ended, at
  // the first wait for a key that follows.
  bool typed = false;
  bool known = true;
  host.OnIdle([&](pc::TestHost& idle) {
    if (!typed) known = Script(idle, then);
    typed = true;
  });
  const auto exit = RunRecorded(host, &std::get<pc::Record>(read), nullptr);
  if (!known) return 2;
  if (exit)
    std::printf("exit %d\n", exit->status);
  else
    std::printf("waiting\n");
  const pc::ShownFrame& last = host.LastShown();
  const bool text = last.mode == pc::Mode::kText;
  std::printf("mode %s\n", text ? "text" : "graphics");
  std::printf("cursor %d %d\n", last.text.CursorColumn(), last.text.CursorRow());
  for (int row = 1; row <= pc::kTextRows; ++row) std::printf("%s\n", Row(last.text, row).c_str());
  if (!picture_path) return 0;
  std::vector<std::uint8_t> pixels = host.Graphics();
  if (text) {
    std::vector<std::uint32_t> drawn(pc::picture::kTextPixelWidth * pc::picture::kTextPixelHeight);
    const pc::picture::Palette indices = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    pc::picture::DrawText(last.text, false, drawn.data(), indices);
    pixels.assign(drawn.begin(), drawn.end());
  }
  std::FILE* out = std::fopen(picture_path, "wb");
  if (!out) return 1;
  std::fprintf(out, "P5 640 %zu 15\n", pixels.size() / 640);
  const bool written = std::fwrite(pixels.data(), 1, pixels.size(), out) == pixels.size();
  return std::fclose(out) == 0 && written ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() >= 2 && args[0] == "play")
    return Play(args[1], std::vector<std::string>(args.begin() + 2, args.end()));
  if (args.size() >= 2 && args[0] == "replay")
    return Replay(
        args[1], args.size() >= 3 ? argv[3] : nullptr,
        std::vector<std::string>(args.begin() + std::min<std::ptrdiff_t>(argc - 1, 3), args.end()));
  std::fprintf(stderr,
               "usage: %s play OUT.rec KEY[@MS]... | replay IN.rec [PICTURE.pgm [KEY...]]\n",
               argv[0]);
  return 2;
}
