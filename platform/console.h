// Console, keyboard and timing operations the game calls: the text screen between games,
// the keyboard at all times, and the pause that paces play.
#pragma once

#include <cstdint>
#include <string_view>

// Text output of the console works in the current colours from the cursor on.
void ClrScr();                              // blank screen in the current colours, cursor (1,1)
void GotoXY(int column, int row);           // moves the cursor; off-screen positions are ignored
void TextColor(int colour);                 // foreground 0-15 of later output and of blanks
void TextBackground(int colour);            // background 0-7, likewise
void Write(std::string_view cp852);         // a string; the cursor ends up behind it
void Write(char ch);                        // one character
void Write(std::int32_t value, int width);  // decimal, right-aligned to at least width
void WriteLn();                             // line end; scrolls on the bottom row

// Waits for a key and returns its code without echo; a key without a character code
// gives 0 and its scan code at the next call.
std::uint8_t ReadKey();
// True while a key (or a held-back scan code, or a Ctrl-Break) waits; takes nothing.
bool KeyPressed();
// Returns after ms milliseconds (0: at once); keys pressed meanwhile stay waiting.
void Delay(std::uint16_t ms);

// Ends the program with the exit status.
[[noreturn]] void Halt(int status);
