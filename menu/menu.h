// The text menu after every game and its two reports on the game just played.
#pragma once

// Shows the menu and its reports until the player picks a new game ('3') or Esc;
// returns with that key in LastKey.
void RunMenu();
// Sets the menu's colours, clears the screen and writes the menu. Reads no key.
void ShowMenu();
// Lists the trail entries of the last game, one a line, and waits for a key.
void ListCoordinates();
// Shows how many items the last game collected and waits for a key.
void ShowCollectedCount();
