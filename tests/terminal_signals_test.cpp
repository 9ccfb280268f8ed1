// The terminal host's crash handling and writing, in child processes on a pseudo-terminal of
// their own: a real fault (the stack overflowing, a CPU limit reached) or an ending signal
// gives the terminal back before the process ends by its signal, also where the terminal
// has stopped reading or a picture was cut off; a non-blocking terminal is written whole.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <ostream>
#include <string>

#include "platform/terminal/signals.h"
#include "platform/terminal/write_all.h"

namespace {

constexpr char kGivenBack[] = "<the screen given back>";

// Deeper on every call, each frame a few kilobytes, until the stack runs out.
int Overflow(volatile int& depth) {
  volatile char frame[4096];
  frame[0] = static_cast<char>(depth);
  depth = depth + 1;
  if (depth > 0) return Overflow(depth) + frame[0];
  return frame[0];
}

// Spins until the CPU limit ends it.
void Spin() {
  volatile unsigned long n = 0;
  for (;;) n = n + 1;
}

struct Fault {
  const char* name;
  int signal_number;  // the signal it ends with
  void (*trigger)();
  const char* before = "";  // what the terminal gets before the restore bytes
};

// Half a kitty picture, as an ending signal can leave it.
constexpr char kCutPicture[] = "\x1b_Ga=T,f=24,s=1,v=1,m=1;AAA";

const Fault kFaults[] = {
    {"StackOverflow", SIGSEGV,
     [] {
       volatile int depth = 1;
       Overflow(depth);
     }},
    {"CpuLimit", SIGXCPU,
     [] {
       rlimit cpu{1, RLIM_INFINITY};  // SIGXCPU after one second of CPU
       setrlimit(RLIMIT_CPU, &cpu);
       Spin();
     }},
    {"SignalAfterACutPicture", SIGTERM,
     [] {
       pc::term::WriteToTerminal(STDOUT_FILENO, kCutPicture);
       raise(SIGTERM);
     },
     "\x1b_Ga=T,f=24,s=1,v=1,m=1;AAA\x1b\\"},
};

void PrintTo(const Fault& fault, std::ostream* out) { *out << fault.name; }

// In a child process: takes the terminal as the host does, its handlers giving back
// `restore`, and leaves no core file behind.
void TakeTheTerminal(int slave, const termios& cooked, const std::string& restore) {
  rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  if (!pc::term::InstallSignalHandlers(slave, cooked)) _exit(2);
  pc::term::SetRestoreBytes(restore);
  termios raw = cooked;
  cfmakeraw(&raw);
  tcsetattr(slave, TCSANOW, &raw);
}

class CrashGivesTheTerminalBack : public testing::TestWithParam<Fault> {};

TEST_P(CrashGivesTheTerminalBack, BeforeTheProcessEndsByItsSignal) {
  const Fault& fault = GetParam();
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  termios cooked{};
  ASSERT_EQ(tcgetattr(slave, &cooked), 0);

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(slave, STDOUT_FILENO);
    TakeTheTerminal(slave, cooked, kGivenBack);
    fault.trigger();
    _exit(0);
  }

  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), fault.signal_number);

  std::string written;
  fcntl(master, F_SETFL, O_NONBLOCK);
  char buffer[256];
  for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;)
    written.append(buffer, static_cast<std::size_t>(n));
  EXPECT_EQ(written, std::string(fault.before) + kGivenBack);
  termios after{};
  ASSERT_EQ(tcgetattr(slave, &after), 0);
  EXPECT_EQ(after.c_lflag, cooked.c_lflag);
  EXPECT_EQ(after.c_iflag, cooked.c_iflag);
  EXPECT_EQ(after.c_oflag, cooked.c_oflag);
  close(master);
  close(slave);
}

INSTANTIATE_TEST_SUITE_P(Faults, CrashGivesTheTerminalBack, testing::ValuesIn(kFaults),
                         [](const testing::TestParamInfo<Fault>& param) {
                           return param.param.name;
                         });

// All that a pseudo-terminal's program wrote, read until it ends; reading starts only
// after a while, so that the program finds the terminal full first.
std::string ReadUntilTheEnd(int master, pid_t child, int& status) {
  usleep(200 * 1000);
  fcntl(master, F_SETFL, O_NONBLOCK);
  std::string written;
  char buffer[4096];
  for (bool ended = false;;) {
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n > 0) {
      written.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (ended) break;  // and everything it wrote is read
    ended = waitpid(child, &status, WNOHANG) == child;
    pollfd in{master, POLLIN, 0};
    poll(&in, 1, 10);
  }
  return written;
}

// Ends of the program while the terminal has stopped taking output (a stalled link, a hung
// emulator, its output stopped) in the middle of a picture: each ending signal still ends
// it, by that signal, with the settings given back.
TEST(EndingSignal, EndsTheProgramWhileTheTerminalReadsNothing) {
  for (const int signal_number : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
    SCOPED_TRACE(signal_number);
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios cooked{};
    ASSERT_EQ(tcgetattr(slave, &cooked), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Restore bytes as long as they come, more than the room a full terminal has left.
      TakeTheTerminal(slave, cooked, std::string(500, 'R'));
      pc::term::WriteToTerminal(slave, kCutPicture);
      tcflow(slave, TCOOFF);  // from here on the terminal takes nothing
      pc::term::WriteToTerminal(slave, std::string(1 << 20, 'A'));
      _exit(0);
    }
    usleep(200 * 1000);  // the child is stuck in its write by now
    kill(child, signal_number);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);  // before: never, the handler blocked
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), signal_number);
    termios after{};
    ASSERT_EQ(tcgetattr(slave, &after), 0);
    EXPECT_EQ(after.c_lflag, cooked.c_lflag);
    EXPECT_EQ(fcntl(slave, F_GETFL) & O_NONBLOCK, 0) << "the terminal left non-blocking";
    close(master);
    close(slave);
  }
}

// A terminal another program left non-blocking, read more slowly than it is written: every
// byte goes out, none is taken for a failure.
TEST(WriteToTerminal, WaitsForANonBlockingTerminalToTakeMore) {
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  termios raw{};
  tcgetattr(slave, &raw);
  cfmakeraw(&raw);
  tcsetattr(slave, TCSANOW, &raw);
  std::string picture = kCutPicture + std::string(256 * 1024, 'A') + "\x1b\\";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    fcntl(slave, F_SETFL, fcntl(slave, F_GETFL) | O_NONBLOCK);
    _exit(pc::term::WriteToTerminal(slave, picture) && !pc::term::StringMayBeOpen() ? 0 : 3);
  }
  int status = 0;
  const std::string written = ReadUntilTheEnd(master, child, status);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(written.size(), picture.size());
  EXPECT_TRUE(written == picture);
  close(master);
  close(slave);
}

}  // namespace
