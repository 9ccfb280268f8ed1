// The page's program: runs the game on the web host, and after it ends waits for a key or
// a click and runs it again on a PC switched on anew.
#include "platform/machine.h"
#include "platform/web/web_host.h"
#include "play/program.h"

int main() {
  for (;;) {
    {
      std::unique_ptr<pc::Host> host = pc::OpenWebHost();
      const pc::Attachment attached(*host);
      pc::TheMachine().Run(RunProgram);
    }
    pc::WaitForRestart();
  }
}
