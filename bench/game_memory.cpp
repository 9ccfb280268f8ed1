// Peak memory of a whole scripted game on the test host: the worm runs a square of 40
// cells for the number of steps asked, then the game ends through the menu. Prints the
// steps taken and the process's peak resident size.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

#include "platform/pc_keys.h"
#include "platform/test/test_host.h"
#include "play/game_state.h"
#include "play/program.h"

namespace {

constexpr pc::Millis kStep = 500;

// The test host without its record of frames, which would grow with every step.
class QuietHost : public pc::TestHost {
 public:
  void Show(const pc::Screen&) override {}
};

}  // namespace

int main(int argc, char** argv) {
  const long steps = argc > 1 ? std::atol(argv[1]) : 10000;
  QuietHost host;
  host.RecordGraphics(false);
  const pc::Key arrows[] = {pc::Extended(pc::scan::kRight), pc::Extended(pc::scan::kDown),
                            pc::Extended(pc::scan::kLeft), pc::Extended(pc::scan::kUp)};
  host.Press(arrows[0]);
  // Each arrow stops the run after ten cells and starts the next side of the square.
  const long sides = steps / 10;
  for (long i = 1; i < sides; ++i) host.PressAt(kStep * (10 * i - 1) + 1, arrows[i % 4]);
  host.PressAt(kStep * (10 * sides - 1) + 1, pc::Key{pc::ascii::kEsc, 0});  // Esc ends the game
  host.Press(pc::Key{' ', 0});              // the final picture's key
  host.Press(pc::Key{pc::ascii::kEsc, 0});  // Esc in the menu
  const pc::RunOutcome outcome = pc::RunOnTestHost(host, RunProgram);

  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("steps %d ended %d status %d peak_rss_kib %ld\n", Game.StepNo - 1,
              outcome.ended ? 1 : 0, outcome.exit.status, usage.ru_maxrss);
  return outcome.ended && outcome.exit.status == 0 ? 0 : 1;
}
