// Item placement: where the red items go, drawn at random cell by cell.
#pragma once

#include <cstdint>

// Draws until it has a cell coordinate: a multiple of 10 from 150 to 390.
std::int16_t PickCoordinate();
// Draws the first item's one coordinate into CandidateX; the caller uses it for x and y.
void PlaceFirstItem();
// Draws a new item's x, then its y, each until the trail test lets it through, and sets
// the item's fields: never on the worm while a cell is free. Called right after
// TrailLength was increased for the item eaten.
void PlaceNewItem();
