// The terminal host's crash handling, in child processes on a pseudo-terminal of their own:
// a real fault (the stack overflowing, a CPU limit reached) gives the terminal back before
// the process ends by its signal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <ostream>
#include <string>

#include "platform/terminal/signals.h"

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
};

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
};

void PrintTo(const Fault& fault, std::ostream* out) { *out << fault.name; }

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
    rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    if (!pc::term::InstallSignalHandlers(slave, cooked)) _exit(2);
    pc::term::SetRestoreBytes(kGivenBack);
    termios raw = cooked;
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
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
  EXPECT_EQ(written, kGivenBack);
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

}  // namespace
