// Writing to the terminal: write(2) again until every byte is out, waiting with poll(2) where
// the terminal was left non-blocking and takes no more for now.
#include "platform/terminal/write_all.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>

namespace pc::term {

namespace {

// Whether the bytes sent so far leave a string open, and whether they end in an Esc whose
// meaning the next byte gives.
bool string_open = false;
bool after_escape = false;
// Read by the signal handlers: a string may be open, as far as the terminal has the bytes.
volatile sig_atomic_t string_may_be_open = 0;

// Follows the strings that bytes open (ESC P, ESC _) and close (ESC \); true when bytes
// open or close any.
bool Follow(std::string_view bytes) {
  bool touched = false;
  for (const char c : bytes) {
    if (after_escape && (c == 'P' || c == '_' || c == '\\')) {
      string_open = c != '\\';
      touched = true;
    }
    after_escape = c == '\x1b';
  }
  return touched;
}

// Milliseconds since `start` on the monotonic clock.
long MillisSince(const timespec& start) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (now.tv_sec - start.tv_sec) * 1000L + (now.tv_nsec - start.tv_nsec) / 1000000L;
}

}  // namespace

// Waits at most timeout_ms in all for a terminal that takes no more (below 0: as long as it
// takes).
bool WriteAllWithin(int fd, std::string_view bytes, int timeout_ms) {
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  bool said_ready = false;
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      long wait = -1;
      if (timeout_ms >= 0) {
        wait = timeout_ms - MillisSince(start);
        if (wait <= 0) return false;
      }
      if (said_ready) {
        // A terminal whose output is stopped (XOFF) says it has room and takes nothing:
        // a short pause before the next try, instead of a spin.
        const timespec pause{0, (wait < 0 || wait >= 10 ? 10L : wait) * 1000000L};
        nanosleep(&pause, nullptr);
        said_ready = false;
        continue;
      }
      pollfd out{fd, POLLOUT, 0};
      const int ready = poll(&out, 1, static_cast<int>(wait));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0 || (out.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return false;
      said_ready = true;
      continue;
    }
    if (n <= 0) return false;
    said_ready = false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool WriteAll(int fd, std::string_view bytes) { return WriteAllWithin(fd, bytes, -1); }

bool WriteToTerminal(int fd, std::string_view bytes) {
  const bool was_open = string_open;
  const bool after_escape_before = after_escape;
  // Until the write returns, the terminal may have any part of the bytes.
  const bool touched = Follow(bytes);
  string_may_be_open = was_open || touched || after_escape_before ? 1 : 0;
  const bool whole = WriteAll(fd, bytes);
  string_may_be_open = whole ? (string_open ? 1 : 0) : (was_open || touched ? 1 : 0);
  return whole;
}

bool StringMayBeOpen() { return string_may_be_open != 0; }

}  // namespace pc::term
