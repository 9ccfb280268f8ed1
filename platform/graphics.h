// Graphics operations the game calls: a 640×480, 16-colour screen opened for each game
// and closed after it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr std::int16_t Detect = 0;   // driver number asking InitGraph to detect
inline constexpr std::int16_t kVga = 9;     // the driver InitGraph detects
inline constexpr std::int16_t kVgaHi = 2;   // its 640×480 16-colour mode

// Opens the graphics screen in its start state, or fails with a code that GraphResult
// returns. Sets driver and mode to what was opened (driver to the error code on failure).
void InitGraph(std::int16_t& driver, std::int16_t& mode, std::string_view path);
std::int16_t GraphResult();                        // the last error code; reading resets it
std::string GraphErrorMsg(std::int16_t code);      // the message for an error code
void SetColor(int colour);                         // colour of later drawing
void SetBkColor(int colour);                       // the colour that pixels of colour 0 show
void Line(int x1, int y1, int x2, int y2);         // both end points set
void Rectangle(int x1, int y1, int x2, int y2);    // outline only
void OutTextXY(int x, int y, std::string_view cp852);  // 8×8 font, top-left at (x, y)
void CloseGraph();                                 // back to text mode
