// The one game state of the whole program: the head, the item, the step counter, the
// worm's length, the flags, the last key and the trail of every square the head occupied.
#pragma once

#include <array>
#include <cstdint>

inline constexpr std::int32_t TrailCapacity = 7000;

// The playfield: kFieldCells by kFieldCells cells of kCellSize pixels inside a border
// that runs along kFieldMin and kFieldMax on both axes. A cell is known by its top-left
// corner, from kFieldMin to kLastCell in steps of kCellSize.
inline constexpr std::int16_t kFieldMin = 150;
inline constexpr std::int16_t kCellSize = 10;
inline constexpr std::int16_t kFieldCells = 25;
inline constexpr std::int16_t kFieldMax = kFieldMin + kFieldCells * kCellSize;
inline constexpr std::int16_t kLastCell = kFieldMax - kCellSize;

// One column of the trail, indexed by step number from 1. It keeps the newest
// TrailCapacity entries: a game longer than that goes on, and entry k shares its slot
// with entry k + TrailCapacity.
class TrailColumn {
 public:
  std::int16_t& operator[](std::int32_t k) { return slots_[Slot(k)]; }
  std::int16_t operator[](std::int32_t k) const { return slots_[Slot(k)]; }

 private:
  static std::size_t Slot(std::int32_t k) {
    return static_cast<std::size_t>(((k - 1) % TrailCapacity + TrailCapacity) % TrailCapacity);
  }
  std::array<std::int16_t, TrailCapacity> slots_{};
};

// The rectangle drawn for the head at each step: its cell inset by one pixel.
struct TrailTable {
  TrailColumn FX1;
  TrailColumn FY1;
  TrailColumn FX2;
  TrailColumn FY2;
};

struct GameState {
  std::int16_t HeadX1 = 0;  // the head's cell: left, top, right (HeadX1 + 10), bottom
  std::int16_t HeadY1 = 0;
  std::int16_t HeadX2 = 0;
  std::int16_t HeadY2 = 0;
  std::int16_t ItemX = 0;  // the item's cell, and the far corner of its marker (+ 8)
  std::int16_t ItemY = 0;
  std::int16_t ItemX2 = 0;
  std::int16_t ItemY2 = 0;
  std::uint8_t LastKey = 0;  // the key most recently read by the play loop or the menu
  TrailTable Trail;
  std::int32_t StepNo = 0;       // number of the newest trail entry; wide enough never to wrap
  std::int16_t TrailLength = 0;  // entries of the visible worm: 1 + items collected
  std::int16_t CandidateX = 0;   // last values drawn for an item's position
  std::int16_t CandidateY = 0;
  std::int16_t HitSelf = 0;           // 1 once the head has met its own trail
  std::int16_t CandidateBlocked = 0;  // 1 when the candidate drawn last must be drawn again
};

// The state every part of the game reads and writes.
extern GameState Game;

// Zeroes the step counter, the worm's length, the head and the flags; called first in
// every game. Item, candidates, last key and trail keep their values.
void ResetGameState();
