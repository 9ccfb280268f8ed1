// Signal handling for the terminal host. Handlers only set flags, write to a self-pipe,
// or write prepared bytes (for a bounded time) and restore the saved terminal settings, all
// async-signal-safe.
#include "platform/terminal/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/terminal/write_all.h"

namespace pc::term {

namespace {

// Signals that end the program by default, the real-time ones apart: the terminal is given
// back, then the signal does what it would have done. SIGKILL cannot be caught.
constexpr int kEndingSignals[] = {SIGHUP,    SIGINT,  SIGQUIT, SIGILL,   SIGTRAP, SIGABRT,
                                  SIGBUS,    SIGFPE,  SIGUSR1, SIGSEGV,  SIGUSR2, SIGPIPE,
                                  SIGALRM,   SIGTERM, SIGXCPU, SIGXFSZ,  SIGSYS,  SIGPROF,
                                  SIGVTALRM, SIGPOLL, SIGPWR,  SIGSTKFLT};
constexpr int kFlagSignals[] = {SIGTSTP, SIGCONT, SIGWINCH};
// How long an ending signal waits for a terminal that takes no more bytes, each time.
constexpr int kGiveBackMs = 500;
constexpr int kSignalCount = NSIG;

int terminal_fd = -1;
termios saved_settings;
char restore_bytes[512];
volatile sig_atomic_t restore_length = 0;
int wake_pipe[2] = {-1, -1};
volatile sig_atomic_t suspend_flag = 0, resume_flag = 0, resize_flag = 0;
struct sigaction previous[kSignalCount];
bool installed = false;

// A stack of their own for the ending handlers, so that they still run when the signal
// is the main stack overflowing.
alignas(16) char handler_stack[64 * 1024];
stack_t previous_stack;

// Calls f with every signal number whose default ends the process, the real-time ones
// included (their range is known only at run time).
template <typename F>
void ForEachEndingSignal(F f) {
  for (int signal_number : kEndingSignals) f(signal_number);
  for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) f(signal_number);
}

void OnEndingSignal(int signal_number) {
  const int saved_errno = errno;
  // A terminal that stopped reading (a stalled link, a hung emulator) must not keep the
  // program from ending: the bytes go out as far as the terminal takes them within a short
  // time, and the settings are put back without waiting for it to read what is queued.
  const int flags = fcntl(terminal_fd, F_GETFL);
  if (flags >= 0 && (flags & O_NONBLOCK) == 0) fcntl(terminal_fd, F_SETFL, flags | O_NONBLOCK);
  // A picture cut off mid-string would take the restore bytes in as its own.
  const bool closed =
      !StringMayBeOpen() || WriteAllWithin(terminal_fd, kStringTerminator, kGiveBackMs);
  if (closed)
    WriteAllWithin(terminal_fd,
                   std::string_view(restore_bytes, static_cast<std::size_t>(restore_length)),
                   kGiveBackMs);
  tcsetattr(terminal_fd, TCSANOW, &saved_settings);
  if (flags >= 0 && (flags & O_NONBLOCK) == 0) fcntl(terminal_fd, F_SETFL, flags);
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal_number, &default_action, nullptr);
  // Blocked while this handler runs; delivered with its default action when it returns.
  raise(signal_number);
  errno = saved_errno;
}

void OnFlagSignal(int signal_number) {
  const int saved_errno = errno;
  if (signal_number == SIGTSTP) suspend_flag = 1;
  if (signal_number == SIGCONT) resume_flag = 1;
  if (signal_number == SIGWINCH) resize_flag = 1;
  const char byte = 0;
  [[maybe_unused]] ssize_t n = write(wake_pipe[1], &byte, 1);  // full pipe: already awake
  errno = saved_errno;
}

void Install(int signal_number, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigfillset(&action.sa_mask);  // one handler at a time: the terminal is given back whole
  action.sa_flags = SA_RESTART | flags;
  struct sigaction& old = previous[signal_number];
  sigaction(signal_number, nullptr, &old);
  if (old.sa_handler == SIG_IGN && signal_number != SIGTSTP && signal_number != SIGCONT &&
      signal_number != SIGWINCH)
    return;  // a signal the caller chose to ignore stays ignored
  sigaction(signal_number, &action, nullptr);
}

}  // namespace

bool InstallSignalHandlers(int fd, const termios& saved) {
  if (wake_pipe[0] < 0) {
    if (pipe2(wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0) {
      wake_pipe[0] = wake_pipe[1] = -1;
      return false;
    }
  }
  terminal_fd = fd;
  saved_settings = saved;
  restore_length = 0;
  suspend_flag = 0;
  resume_flag = 0;
  resize_flag = 0;
  stack_t stack{};
  stack.ss_sp = handler_stack;
  stack.ss_size = sizeof handler_stack;
  sigaltstack(&stack, &previous_stack);
  ForEachEndingSignal(
      [](int signal_number) { Install(signal_number, OnEndingSignal, SA_ONSTACK); });
  for (int signal_number : kFlagSignals) Install(signal_number, OnFlagSignal, 0);
  installed = true;
  return true;
}

void SetRestoreBytes(std::string_view bytes) {
  restore_length = 0;
  const std::size_t length = std::min(bytes.size(), sizeof restore_bytes);
  std::memcpy(restore_bytes, bytes.data(), length);
  restore_length = static_cast<sig_atomic_t>(length);
}

void RemoveSignalHandlers() {
  if (!installed) return;
  ForEachEndingSignal(
      [](int signal_number) { sigaction(signal_number, &previous[signal_number], nullptr); });
  for (int signal_number : kFlagSignals)
    sigaction(signal_number, &previous[signal_number], nullptr);
  sigaltstack(&previous_stack, nullptr);
  installed = false;
}

int WakeFd() { return wake_pipe[0]; }

SignalFlags TakeSignalFlags() {
  char drain[64];
  while (read(wake_pipe[0], drain, sizeof drain) > 0) {
  }
  SignalFlags flags{suspend_flag != 0, resume_flag != 0, resize_flag != 0};
  suspend_flag = 0;
  resume_flag = 0;
  resize_flag = 0;
  return flags;
}

void StopAsSuspended() {
  struct sigaction default_action {
  }, ours{};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(SIGTSTP, &default_action, &ours);
  kill(0, SIGTSTP);  // the whole job stops, as it would at Ctrl-Z in cooked mode
  sigaction(SIGTSTP, &ours, nullptr);
}

}  // namespace pc::term
