// Keeps a harmless X protocol error from ending the program under X11, and ends it with one
// clear line when the X server goes away.
#pragma once

namespace pc {

// Called before SDL opens its X connections: lets the one harmless error pass (see the
// .cpp); every other X error goes to the handler that was there before.
void IgnoreStaleWakeups();

// Called once the window is open: losing the X connection (the server ended or the link
// broke) ends the program with status 1 and one line on stderr instead of Xlib's.
void EndOnLostDisplay();

}  // namespace pc
