// Keeps a harmless X protocol error from ending the program under X11.
#pragma once

namespace pc {

// Called before SDL opens its X connections: lets the one harmless error pass (see the
// .cpp); every other X error goes to the handler that was there before.
void IgnoreStaleWakeups();

}  // namespace pc
