// The cost of presenting a frame on a real host: a step of the worm (two cells of the field
// changed) shown again and again, on the terminal host writing to a pty or on the window
// host (under whatever X server DISPLAY names).
//   bench_present --host=terminal|window [benchmark options]
// The terminal host runs in a child on a pty of 80x25 that this program drains, so the
// benchmark's own report must go to a file: pass --benchmark_out=FILE.
#include <benchmark/benchmark.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/surface.h"
#include "platform/terminal/terminal_host.h"
#include "platform/text_screen.h"
#include "platform/window/window_host.h"
#include "play/game_state.h"
#include "tests/terminal_images.h"

namespace {

int error_fd = 2;  // the terminal's child reports here, its own stderr being the pty

void PresentStep(benchmark::State& state, pc::Host* host) {
  const pc::TextScreen text;
  // The field with its border white, shown whole; then the worm steps a cell forward and
  // back, its head drawn black and the cell its end leaves green, as the game draws them.
  pc::Surface field = term_images::Field(0, 15);
  host->Show(pc::Screen{pc::Mode::kGraphics, text, field, field.TakeDamage()});
  int step = 0;
  for (auto _ : state) {
    const int head = step == 0 ? 5 : 0, tail = step == 0 ? 0 : 5;
    field.SetColour(0);
    field.Rectangle(201 + 10 * head, 251, 209 + 10 * head, 259);
    field.SetColour(2);
    field.Rectangle(201 + 10 * tail, 251, 209 + 10 * tail, 259);
    host->Show(pc::Screen{pc::Mode::kGraphics, text, field, field.TakeDamage()});
    step ^= 1;
  }
}

int RunBenchmarks(const std::string& kind, int argc, char** argv) {
  std::string why;
  std::unique_ptr<pc::Host> host =
      kind == "terminal"
          ? pc::OpenTerminalHost(why, pc::term::Grid{kCellSize, kFieldMin, kFieldMin})
          : pc::OpenWindowHost(why);
  if (!host) {
    dprintf(error_fd, "bench_present: cannot open the %s host: %s\n", kind.c_str(), why.c_str());
    return 1;
  }
  benchmark::RegisterBenchmark(("BM_PresentStep/" + kind).c_str(), PresentStep, host.get());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  host->Finish(pc::ProgramExit{});
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string kind;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--host=", 7) == 0) {
      kind = argv[i] + 7;
    } else {
      args.push_back(argv[i]);
    }
  }
  if (kind != "terminal" && kind != "window") {
    std::fprintf(stderr, "usage: bench_present --host=terminal|window [benchmark options]\n");
    return 2;
  }
  int count = static_cast<int>(args.size());
  if (kind == "window") return RunBenchmarks(kind, count, args.data());

  error_fd = dup(2);
  winsize size{};
  size.ws_col = 80;
  size.ws_row = 25;
  int master = -1;
  const pid_t child = forkpty(&master, nullptr, nullptr, &size);
  if (child < 0) {
    std::perror("bench_present: forkpty");
    return 1;
  }
  if (child == 0) {
    setenv("TERM", "xterm-256color", 1);
    _exit(RunBenchmarks(kind, count, args.data()));
  }
  // Drains what the host writes, as a terminal would, until the child is done.
  char buffer[65536];
  while (read(master, buffer, sizeof buffer) > 0) {
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
