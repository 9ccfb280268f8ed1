// One step of the worm, taken after a run has moved the head and advanced StepNo.
#pragma once

// Records and draws the head, erases the tail, pauses half a second, draws the item,
// tests for a hit on the trail and eats the item when the head is on it.
void AdvanceStep();
