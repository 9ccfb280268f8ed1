// Item placement and the trail test that keeps new items off the worm.
#include "play/items.h"

#include <array>

#include "platform/random.h"
#include "play/game_state.h"

std::int16_t ItemColour = pc::colour::kRed;

namespace {

// A coordinate anywhere in the field's range, on the grid or between its lines.
std::int16_t RandomCoordinate() {
  return static_cast<std::int16_t>(Random(kFieldCells * kCellSize) + kFieldMin);
}
bool OnGrid(std::int16_t c) { return c % kCellSize == 0; }

// The cells the worm covers while an item is placed: the head and the entries behind it
// that are still drawn (the tail erased in this step is free again).
struct Occupancy {
  std::array<std::array<bool, kFieldCells>, kFieldCells> taken{};  // [column][row]
  std::array<int, kFieldCells> per_column{};
  int total = 0;

  static Occupancy OfWorm() {
    Occupancy worm;
    const std::int32_t s = Game.StepNo;
    const std::int32_t first = s - Game.TrailLength + 2;
    for (std::int32_t k = first < 1 ? 1 : first; k <= s; ++k) {
      const int x = Game.Trail.FX1[k] - 1 - kFieldMin;
      const int y = Game.Trail.FY1[k] - 1 - kFieldMin;
      if (x < 0 || y < 0 || x % kCellSize != 0 || y % kCellSize != 0 ||
          x / kCellSize >= kFieldCells || y / kCellSize >= kFieldCells)
        continue;  // outside the field, or the placeholder
      const auto column = static_cast<std::size_t>(x / kCellSize);
      bool& cell = worm.taken[column][static_cast<std::size_t>(y / kCellSize)];
      if (cell) continue;
      cell = true;
      ++worm.per_column[column];
      ++worm.total;
    }
    return worm;
  }
  bool Full() const { return total == kFieldCells * kFieldCells; }
  bool ColumnFull(int column) const {
    return per_column[static_cast<std::size_t>(column)] == kFieldCells;
  }
};

int CellIndex(std::int16_t c) { return (c - kFieldMin) / kCellSize; }

// The trail tests: CandidateBlocked is 1 when CandidateX is a column whose every cell the
// worm takes, or CandidateY a row whose cell in column CandidateX it takes; unless the
// worm fills the whole field, when anything is accepted.
void TestCandidateX(const Occupancy& worm) {
  Game.CandidateBlocked = 0;
  if (!OnGrid(Game.CandidateX)) return;
  if (worm.ColumnFull(CellIndex(Game.CandidateX)) && !worm.Full()) Game.CandidateBlocked = 1;
}

void TestCandidateY(const Occupancy& worm) {
  Game.CandidateBlocked = 0;
  if (!OnGrid(Game.CandidateY)) return;
  const int column = CellIndex(Game.CandidateX);
  const auto row = static_cast<std::size_t>(CellIndex(Game.CandidateY));
  if (worm.taken[static_cast<std::size_t>(column)][row] && !worm.ColumnFull(column))
    Game.CandidateBlocked = 1;
}

}  // namespace

std::int16_t PickCoordinate() {
  std::int16_t c;
  do {
    c = RandomCoordinate();
  } while (!OnGrid(c));
  return c;
}

void PlaceFirstItem() { Game.CandidateX = PickCoordinate(); }

void PlaceNewItem() {
  const Occupancy worm = Occupancy::OfWorm();  // the worm stands still while it is placed
  do {
    Game.CandidateX = RandomCoordinate();
    TestCandidateX(worm);
  } while (!OnGrid(Game.CandidateX) || Game.CandidateBlocked == 1);
  do {
    Game.CandidateY = RandomCoordinate();
    TestCandidateY(worm);
  } while (!OnGrid(Game.CandidateY) || Game.CandidateBlocked == 1);
  Game.ItemX = Game.CandidateX;
  Game.ItemY = Game.CandidateY;
  Game.ItemX2 = static_cast<std::int16_t>(Game.ItemX + 8);
  Game.ItemY2 = static_cast<std::int16_t>(Game.ItemY + 8);
}
