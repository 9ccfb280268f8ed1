// Draws the program's icons from its own field: plays one fixed game on the test host,
// steering the worm to a few items, and writes the field as PNG files of the sizes asked
// for.
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/machine.h"
#include "platform/pc_keys.h"
#include "platform/picture/picture.h"
#include "platform/rect.h"
#include "platform/test/test_host.h"
#include "play/game_state.h"
#include "play/program.h"

namespace {

constexpr pc::Millis kStep = 500;         // one cell of a run
constexpr pc::Millis kTimeOfDay = 43210;  // fixes the items, so the icon is always the same
constexpr int kItemsToEat = 12;
// The picture's square: the field's border with three pixels of the screen around it.
constexpr int kLeft = kFieldMin - 3, kTop = kFieldMin - 3, kSide = 256;

// True when the cell is in the field and not under the worm.
bool Free(int x, int y) {
  if (x < kFieldMin || x > kLastCell || y < kFieldMin || y > kLastCell) return false;
  for (std::int32_t k = Game.StepNo - Game.TrailLength + 1; k <= Game.StepNo; ++k) {
    if (Game.Trail.FX1[k] == x + 1 && Game.Trail.FY1[k] == y + 1) return false;
  }
  return true;
}

// The four arrow keys and the way each moves the head.
struct Move {
  int dx, dy;
  std::uint8_t scan;
};
constexpr Move kMoves[] = {{0, -kCellSize, pc::scan::kUp},
                           {-kCellSize, 0, pc::scan::kLeft},
                           {kCellSize, 0, pc::scan::kRight},
                           {0, kCellSize, pc::scan::kDown}};

using Cell = std::pair<int, int>;

// The move from a cell to its neighbour.
Move MoveBetween(Cell from, Cell to) {
  for (const Move& move : kMoves)
    if (to == Cell{from.first + move.dx, from.second + move.dy}) return move;
  return kMoves[0];
}

// True when every cell of the straight line from `from` (left out) to `to` is free.
bool LineFree(Cell from, Cell to) {
  const int dx = to.first > from.first ? kCellSize : to.first < from.first ? -kCellSize : 0;
  const int dy = to.second > from.second ? kCellSize : to.second < from.second ? -kCellSize : 0;
  for (Cell at = from; at != to;) {
    at = {at.first + dx, at.second + dy};
    if (!Free(at.first, at.second)) return false;
  }
  return true;
}

// The first straight stretch of a way from the head to the item around the worm: one of
// the two ways with a single turn when it is free, else a shortest way. Its move and its
// number of cells; 0 cells when there is no way.
std::pair<Move, int> FirstStretchToItem() {
  const Cell head{Game.HeadX1, Game.HeadY1}, item{Game.ItemX, Game.ItemY};
  for (const Cell& corner : {Cell{item.first, head.second}, Cell{head.first, item.second}}) {
    if (corner == head || !LineFree(head, corner) || !LineFree(corner, item)) continue;
    const int cells =
        (std::abs(corner.first - head.first) + std::abs(corner.second - head.second)) / kCellSize;
    const int dx = (corner.first - head.first) / (cells * kCellSize),
              dy = (corner.second - head.second) / (cells * kCellSize);
    return {MoveBetween(head, {head.first + dx * kCellSize, head.second + dy * kCellSize}), cells};
  }
  std::map<Cell, Cell> came_from{{head, head}};
  std::deque<Cell> queue{head};
  while (!queue.empty() && !came_from.contains(item)) {
    const Cell at = queue.front();
    queue.pop_front();
    for (const Move& move : kMoves) {
      const Cell next{at.first + move.dx, at.second + move.dy};
      if (!Free(next.first, next.second) || came_from.contains(next)) continue;
      came_from[next] = at;
      queue.push_back(next);
    }
  }
  if (!came_from.contains(item)) return {kMoves[0], 0};
  std::vector<Cell> way;
  for (Cell at = item; at != head; at = came_from[at]) way.push_back(at);
  std::reverse(way.begin(), way.end());
  const Move first = MoveBetween(head, way[0]);
  int cells = 1;
  while (cells < static_cast<int>(way.size()) &&
         way[static_cast<std::size_t>(cells)] ==
             Cell{way[static_cast<std::size_t>(cells - 1)].first + first.dx,
                  way[static_cast<std::size_t>(cells - 1)].second + first.dy})
    ++cells;
  return {first, cells};
}

// Steers the worm at each of its stops: one straight stretch of a shortest way to the
// item, stopped by a key at its end. Once enough items are eaten, one step onto a free
// cell draws the new item, and no more keys come.
void Steer(pc::TestHost& host) {
  static bool last_step_taken = false;
  if (Game.HitSelf == 1 || last_step_taken) return;
  const pc::Key stop{' ', 57};
  if (Game.TrailLength > kItemsToEat) {
    for (const Move& move : kMoves) {
      if (Free(Game.HeadX1 + move.dx, Game.HeadY1 + move.dy)) {
        host.Press(pc::Extended(move.scan));
        host.PressAt(host.Now() + 1, stop);
        break;
      }
    }
    last_step_taken = true;
    return;
  }
  const auto [move, cells] = FirstStretchToItem();
  if (cells == 0) return;
  host.Press(pc::Extended(move.scan));
  host.PressAt(host.Now() + kStep * (cells - 1) + 1, stop);
}

// A PNG of 8-bit RGB rows, `side` pixels square.
bool WritePng(const std::string& path, const std::vector<std::uint8_t>& rgb, int side) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(side);
  image.height = static_cast<png_uint_32>(side);
  image.format = PNG_FORMAT_RGB;
  const bool written = png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr);
  png_image_free(&image);
  return written;
}

// The field, kSide pixels square in 0xAARRGGBB, as RGB rows `side` pixels square: each
// pixel the colours under it weighted by how much of it each covers, so that the worm's
// one-pixel outlines still show at any size.
std::vector<std::uint8_t> Scaled(const std::vector<std::uint32_t>& field, int side) {
  std::vector<std::uint32_t> scaled(static_cast<std::size_t>(side * side));
  const pc::Rect all{0, 0, side, side};
  pc::picture::ScalePicture(field.data(), kSide, kSide, {scaled.data(), side, side, side}, all,
                            all);
  std::vector<std::uint8_t> rgb;
  for (const std::uint32_t p : scaled) {
    rgb.insert(rgb.end(), {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                           static_cast<std::uint8_t>(p)});
  }
  return rgb;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: wormfield_make_icon DIR SIZE...  (sizes up to %d)\n", kSide);
    return 2;
  }
  Game = GameState{};
  pc::TestHost host;
  host.SetTimeOfDay(kTimeOfDay);
  host.RecordGraphics(false);
  host.OnIdle(Steer);
  const bool drawn = !pc::RunOnTestHost(host, RunProgram).ended &&
                     pc::TheMachine().mode == pc::Mode::kGraphics && Game.HitSelf == 0 &&
                     Game.TrailLength > kItemsToEat;
  if (!drawn) {
    std::fprintf(stderr, "wormfield_make_icon: the game did not reach %d items\n", kItemsToEat);
    return 1;
  }

  const pc::Surface& field = pc::TheMachine().graphics;
  std::vector<std::uint32_t> pixels;
  for (int y = kTop; y < kTop + kSide; ++y) {
    for (int x = kLeft; x < kLeft + kSide; ++x) {
      pixels.push_back(pc::picture::kArgb[field.Shown(x, y)]);
    }
  }
  for (int i = 2; i < argc; ++i) {
    const int size = std::atoi(argv[i]);
    if (size <= 0 || size > kSide) {
      std::fprintf(stderr, "wormfield_make_icon: size %s is not from 1 to %d\n", argv[i], kSide);
      return 2;
    }
    const std::string path = std::string(argv[1]) + "/wormfield-" + argv[i] + ".png";
    if (!WritePng(path, Scaled(pixels, size), size)) {
      std::fprintf(stderr, "wormfield_make_icon: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  std::printf("wormfield_make_icon: %d items eaten, icons in %s\n", Game.TrailLength - 1, argv[1]);
  return 0;
}
