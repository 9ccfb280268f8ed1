// The game's own costs: one step of the worm at several lengths, and opening the graphics
// screen with the field drawn on it.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_host.h"
#include "platform/glyphs/codepage.h"
#include "platform/graphics.h"
#include "platform/machine.h"
#include "play/game_state.h"
#include "play/program.h"
#include "play/step.h"

namespace {

// The cell (column, row from 0) that is the k-th of a walk along the rows, left to right
// and back.
void WalkCell(int k, std::int16_t& x, std::int16_t& y) {
  const int row = k / kFieldCells;
  const int column = row % 2 == 0 ? k % kFieldCells : kFieldCells - 1 - k % kFieldCells;
  x = static_cast<std::int16_t>(kFieldMin + kCellSize * column);
  y = static_cast<std::int16_t>(kFieldMin + kCellSize * row);
}

// A worm of `length` cells laid along the walk, its head on the next cell, the item on
// the field's last cell: the step about to be taken is one the worm survives.
void LayWorm(int length) {
  Game = GameState{};
  for (int k = 1; k <= length; ++k) {
    std::int16_t x, y;
    WalkCell(k - 1, x, y);
    Game.Trail.FX1[k] = static_cast<std::int16_t>(x + 1);
    Game.Trail.FY1[k] = static_cast<std::int16_t>(y + 1);
    Game.Trail.FX2[k] = static_cast<std::int16_t>(x + 9);
    Game.Trail.FY2[k] = static_cast<std::int16_t>(y + 9);
  }
  WalkCell(length, Game.HeadX1, Game.HeadY1);
  Game.HeadX2 = static_cast<std::int16_t>(Game.HeadX1 + kCellSize);
  Game.HeadY2 = static_cast<std::int16_t>(Game.HeadY1 + kCellSize);
  Game.TrailLength = static_cast<std::int16_t>(length);
  Game.ItemX = Game.ItemY = kLastCell;
  Game.ItemX2 = Game.ItemY2 = kLastCell + 8;
}

void BM_AdvanceStep(benchmark::State& state) {
  bench::NullHost host;
  const pc::Attachment attached(host);
  std::int16_t driver = Detect, mode = 0;
  InitGraph(driver, mode, "");
  const int length = static_cast<int>(state.range(0));
  LayWorm(length);
  for (auto _ : state) {
    Game.StepNo = length + 1;  // the same step again: the same cells drawn and tested
    AdvanceStep();
  }
  if (Game.HitSelf != 0 || Game.TrailLength != length)
    state.SkipWithError("the step did not go as laid out");
}
BENCHMARK(BM_AdvanceStep)->ArgName("length")->Arg(1)->Arg(100)->Arg(600);

// What a game does before its first key: the graphics screen opened, the credit line,
// the green field and its border drawn.
void BM_OpenGraphicsAndDrawField(benchmark::State& state) {
  bench::NullHost host;
  const pc::Attachment attached(host);
  const std::string credit = pc::Cp852("Készítette: Humbrelt");
  for (auto _ : state) {
    OpenGraphics();
    OutTextXY(400, 450, credit);
    SetBkColor(0);
    FillPlayfield();
    Rectangle(kFieldMin, kFieldMin, kFieldMax, kFieldMax);
    benchmark::DoNotOptimize(pc::TheMachine().graphics.Pixels());
    CloseGraph();
  }
}
BENCHMARK(BM_OpenGraphicsAndDrawField);

}  // namespace

BENCHMARK_MAIN();
