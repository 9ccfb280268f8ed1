// Item placement: where the red items go, drawn at random cell by cell.
#pragma once

#include <cstdint>

// Draws until it has a cell coordinate: a multiple of 10 from 150 to 390.
std::int16_t PickCoordinate();
// Draws the first item's one coordinate into CandidateX; the caller uses it for x and y.
void PlaceFirstItem();
// Draws a new item's x, then its y, each until the trail test lets it through, and sets
// the item's fields. Called right after TrailLength was increased for the item eaten.
void PlaceNewItem();

// The trail tests: set CandidateBlocked to 1 when CandidateX is a column whose every cell
// the worm takes, or CandidateY a row whose cell in column CandidateX it takes; unless the
// worm fills the whole field, when anything is accepted.
void TestCandidateX();
void TestCandidateY();
