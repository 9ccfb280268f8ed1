// The web host: the virtual PC on a canvas of the page, its waits yielding to the browser.
#pragma once

#include <memory>

#include "platform/host.h"

namespace pc {

// Called by the host with the page's colour-blind choice when it opens and whenever the
// player has changed it since.
using ColourBlindChosen = void (*)(bool on);
// A host drawing on the page's canvas, with the PC's screen blank as at switching on.
std::unique_ptr<Host> OpenWebHost(ColourBlindChosen colour_blind);
// Called after the program ended and the page has said so: returns when the player presses
// a key or clicks to start it again.
void WaitForRestart();

}  // namespace pc
