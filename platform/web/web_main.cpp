// The page's program: runs the game on the web host, and after it ends waits for a key or
// a click and runs it again on a PC switched on anew.
#include "platform/machine.h"
#include "platform/web/web_host.h"
#include "play/program.h"

int main() {
  for (;;) {
    std::unique_ptr<pc::Host> host = pc::OpenWebHost();
    pc::Attach(host.get());
    pc::ProgramExit exit;
    try {
      RunProgram();
    } catch (const pc::ProgramExit& e) {
      exit = e;
    }
    host->Finish(exit);
    pc::Attach(nullptr);
    host.reset();
    pc::WaitForRestart();
  }
}
