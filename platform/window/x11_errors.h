// Keeps a harmless X protocol error from ending the program under X11.
#pragma once

namespace pc {

// Called before SDL opens its X connections. SDL wakes its own event wait by sending a
// message to the program's window; one sent as the window closes is refused by the X
// server, and Xlib's default handler would then end the process with status 1 when SDL
// closes the connection. That one error is ignored; every other goes to the previous
// handler as before.
void IgnoreStaleWakeups();

}  // namespace pc
