// Draws the program's icons from its own field: plays a short scripted game on the test
// host, steering the worm to a few items, and writes the field as PNG files of the sizes
// asked for.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/palette.h"
#include "platform/test_host.h"
#include "play/game_state.h"
#include "play/program.h"

namespace {

constexpr pc::Millis kStep = 500;  // one cell of a run
constexpr pc::Millis kFirstTimeOfDay =
    43210;  // fixes the items, so the icon is the same every build
constexpr int kItemsToEat = 12;
// The picture's square: the field's border with three pixels of the screen around it.
constexpr int kLeft = 147, kTop = 147, kSide = 256;

// True when the cell is in the field and not under the worm.
bool Free(int x, int y) {
  if (x < 150 || x > 390 || y < 150 || y > 390) return false;
  for (std::int32_t k = Game.StepNo - Game.TrailLength + 1; k <= Game.StepNo; ++k) {
    if (Game.Trail.FX1[k] == x + 1 && Game.Trail.FY1[k] == y + 1) return false;
  }
  return true;
}

// Steers the worm at each of its stops: a run along x, then one along y, to the item,
// stopped by a key just as it reaches it. Once enough items are eaten, one step onto a
// free cell draws the new item, and no more keys come.
void Steer(pc::TestHost& host) {
  static bool last_step_taken = false;
  if (Game.StepNo == 1) last_step_taken = false;  // a new attempt
  if (Game.HitSelf == 1 || last_step_taken) return;
  const pc::Key stop{' ', 57};
  if (Game.TrailLength > kItemsToEat) {
    constexpr struct {
      int dx, dy;
      std::uint8_t scan;
    } kMoves[] = {{0, -10, 72}, {-10, 0, 75}, {10, 0, 77}, {0, 10, 80}};
    for (const auto& move : kMoves) {
      if (Free(Game.HeadX1 + move.dx, Game.HeadY1 + move.dy)) {
        host.Press(pc::Extended(move.scan));
        host.PressAt(host.Now() + 1, stop);
        break;
      }
    }
    last_step_taken = true;
    return;
  }
  const int dx = (Game.ItemX - Game.HeadX1) / 10;
  const int dy = (Game.ItemY - Game.HeadY1) / 10;
  if (dx == 0 && dy == 0) return;
  const int cells = dx != 0 ? std::abs(dx) : std::abs(dy);
  const std::uint8_t scan = dx > 0 ? 77 : dx < 0 ? 75 : dy > 0 ? 80 : 72;
  host.Press(pc::Extended(scan));
  host.PressAt(host.Now() + kStep * (cells - 1) + 1, stop);
}

void PutBigEndian(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void PutChunk(std::vector<std::uint8_t>& out, const char* type,
              const std::vector<std::uint8_t>& body) {
  PutBigEndian(out, static_cast<std::uint32_t>(body.size()));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), body.begin(), body.end());
  const uLong crc = crc32(0, out.data() + start, static_cast<uInt>(out.size() - start));
  PutBigEndian(out, static_cast<std::uint32_t>(crc));
}

// A PNG of 8-bit RGB rows, `side` pixels square.
bool WritePng(const std::string& path, const std::vector<std::uint8_t>& rgb, int side) {
  std::vector<std::uint8_t> raw;
  for (int y = 0; y < side; ++y) {
    raw.push_back(0);  // no filter
    raw.insert(raw.end(), rgb.begin() + y * side * 3, rgb.begin() + (y + 1) * side * 3);
  }
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<std::uint8_t> packed(packed_size);
  if (compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK)
    return false;
  packed.resize(packed_size);

  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> header;
  PutBigEndian(header, static_cast<std::uint32_t>(side));
  PutBigEndian(header, static_cast<std::uint32_t>(side));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, no filter, no interlace
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", packed);
  PutChunk(png, "IEND", {});

  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
  return std::fclose(file) == 0 && written;
}

// The picture scaled down by averaging blocks of `factor` x `factor` pixels.
std::vector<std::uint8_t> Shrink(const std::vector<std::uint8_t>& rgb, int factor) {
  const int side = kSide / factor;
  std::vector<std::uint8_t> out(static_cast<std::size_t>(side * side * 3));
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      for (int c = 0; c < 3; ++c) {
        int sum = 0;
        for (int dy = 0; dy < factor; ++dy)
          for (int dx = 0; dx < factor; ++dx)
            sum += rgb[static_cast<std::size_t>(((y * factor + dy) * kSide + x * factor + dx) * 3 +
                                                c)];
        out[static_cast<std::size_t>((y * side + x) * 3 + c)] =
            static_cast<std::uint8_t>(sum / (factor * factor));
      }
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: wormfield_make_icon DIR SIZE...  (sizes dividing %d)\n", kSide);
    return 2;
  }
  // The straight runs to the items may cross the worm; the first time of day from which
  // they do not gives the picture.
  bool found = false;
  std::unique_ptr<pc::TestHost> host;
  for (int attempt = 0; attempt < 1000 && !found; ++attempt) {
    Game = GameState{};
    host = std::make_unique<pc::TestHost>();
    host->SetTimeOfDay(kFirstTimeOfDay + attempt);
    host->RecordGraphics(false);
    host->OnIdle(Steer);
    found = !pc::RunOnTestHost(*host, RunProgram).ended &&
            pc::TheMachine().mode == pc::Mode::kGraphics && Game.HitSelf == 0 &&
            Game.TrailLength > kItemsToEat;
  }
  if (!found) {
    std::fprintf(stderr, "wormfield_make_icon: no scripted game reached %d items\n", kItemsToEat);
    return 1;
  }

  const pc::Surface& field = pc::TheMachine().graphics;
  std::vector<std::uint8_t> rgb;
  for (int y = kTop; y < kTop + kSide; ++y) {
    for (int x = kLeft; x < kLeft + kSide; ++x) {
      const pc::Rgb& c = pc::kVgaPalette[field.Shown(x, y)];
      rgb.insert(rgb.end(), {c.r, c.g, c.b});
    }
  }
  for (int i = 2; i < argc; ++i) {
    const int size = std::atoi(argv[i]);
    if (size <= 0 || kSide % size != 0) {
      std::fprintf(stderr, "wormfield_make_icon: size %s does not divide %d\n", argv[i], kSide);
      return 2;
    }
    const std::string path = std::string(argv[1]) + "/wormfield-" + argv[i] + ".png";
    if (!WritePng(path, Shrink(rgb, kSide / size), size)) {
      std::fprintf(stderr, "wormfield_make_icon: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  std::printf("wormfield_make_icon: %d items eaten, icons in %s\n", Game.TrailLength - 1, argv[1]);
  return 0;
}
