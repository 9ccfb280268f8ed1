// The program's body: one game after another, each followed by the menu.
#pragma once

#include <cstdint>

extern std::int16_t GraphDriver;     // driver handed to InitGraph; Detect before every call
extern std::int16_t GraphMode;       // mode InitGraph chose
extern std::int16_t GraphErrorCode;  // GraphResult right after InitGraph; 0 is success

// Plays games and shows the menu until the player leaves it; ends the program (Halt).
[[noreturn]] void RunProgram();
// Opens the graphics screen, or reports why it cannot, waits for a key and ends the program.
void OpenGraphics();
// Paints the inside of the playfield green.
void FillPlayfield();
