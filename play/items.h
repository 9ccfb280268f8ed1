// Item placement: where the red items go, drawn at random cell by cell; and the colour
// they are drawn in.
#pragma once

#include <cstdint>

#include "platform/palette.h"

// The item's colour for players who see colours apart with difficulty: dark blue stands
// off the green field by more than 3:1 in luminance contrast for the normal eye and for
// every colour-vision deficiency (protan, deutan, tritan, none at all), which red does not.
inline constexpr std::int16_t kColourBlindItem = pc::colour::kBlue;
// The colour the items are drawn in: red, unless the player asked for kColourBlindItem.
// Only the drawing changes; the game is the same.
extern std::int16_t ItemColour;

// Draws until it has a cell coordinate: a multiple of 10 from 150 to 390.
std::int16_t PickCoordinate();
// Draws the first item's one coordinate into CandidateX; the caller uses it for x and y.
void PlaceFirstItem();
// Draws a new item's x, then its y, each until the trail test lets it through, and sets
// the item's fields: never on the worm while a cell is free. Called right after
// TrailLength was increased for the item eaten.
void PlaceNewItem();
