// Graphics operations the game calls: a 640×480, 16-colour screen opened for each game
// and closed after it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr std::int16_t Detect = 0;  // driver number asking InitGraph to detect
inline constexpr std::int16_t kVga = 9;    // the driver InitGraph detects
inline constexpr std::int16_t kVgaHi = 2;  // its 640×480 16-colour mode

// Opens the graphics screen in its start state, or fails with a code that GraphResult
// returns. Sets driver and mode to what was opened (driver to the error code on failure).
void InitGraph(std::int16_t& driver, std::int16_t& mode, std::string_view path);
std::int16_t GraphResult();                    // the last error code; reading resets it
std::string GraphErrorMsg(std::int16_t code);  // the message for an error code
void SetColor(int colour);                     // colour of later drawing
void SetBkColor(int colour);                   // the colour that pixels of colour 0 show
// Drawing takes 16-bit screen coordinates and is clipped to the screen.
void Line(std::int16_t x1, std::int16_t y1, std::int16_t x2,
          std::int16_t y2);  // both end points set
void Rectangle(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);  // outline only
void OutTextXY(std::int16_t x, std::int16_t y,
               std::string_view cp852);  // 8×8 font, top-left at (x, y)
void CloseGraph();                       // back to text mode
