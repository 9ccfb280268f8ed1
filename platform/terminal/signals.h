// Signals while the terminal host runs. Every signal whose default ends the process gives
// the terminal back at once, on a stack of its own (a stack overflow included), and ends the
// process by the same signal; suspend, continue and resize become flags that wake the wait.
#pragma once

#include <termios.h>

#include <string_view>

namespace pc::term {

// Installs the handlers. Until SetRestoreBytes, an ending signal only restores settings.
// False, with errno set and nothing installed, when the wake-up pipe cannot be made.
bool InstallSignalHandlers(int terminal_fd, const termios& saved);
// The bytes an ending signal writes to give the screen back (attributes, cursor, keypad,
// normal screen); prepared once, since a handler may only write.
void SetRestoreBytes(std::string_view bytes);
// Puts back the handlers that were there before.
void RemoveSignalHandlers();

// Readable while a flag below is set; the host waits on it beside the terminal.
int WakeFd();
struct SignalFlags {
  bool suspend = false;  // SIGTSTP: stop as Ctrl-Z does
  bool resume = false;   // SIGCONT: continued after a stop
  bool resize = false;   // SIGWINCH: the terminal's size changed
};
// The flags raised since the last call; clears them.
SignalFlags TakeSignalFlags();

// Stops the job as Ctrl-Z does and returns once it is continued. The caller has given
// the terminal back first.
void StopAsSuspended();

}  // namespace pc::term
