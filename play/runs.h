// Movement runs: the head moves one cell after another in one direction until a key
// waits, its leading edge is beyond the field or it has met its own trail.
#pragma once

void RunRight();
void RunLeft();
void RunUp();
void RunDown();
