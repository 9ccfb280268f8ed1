// The virtual PC's waits, its Ctrl-Break, and the one machine the named operations use.
#include "platform/machine.h"

#include <cassert>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>

namespace pc {

namespace {
Machine* the_machine = nullptr;
}  // namespace

void Machine::ShowIfChanged() {
  if (!changed_) return;
  changed_ = false;
  // Both screens' damage is taken: what one gathered while the other was shown is of no
  // use once everything of it is drawn again.
  Damage text_damage = text.TakeDamage();
  Damage graphics_damage = graphics.TakeDamage();
  Damage damage = mode == Mode::kText ? std::move(text_damage) : std::move(graphics_damage);
  if (shown_mode_ != mode) damage = Damage::Everything();
  shown_mode_ = mode;
  host_.Show(Screen{mode, text, graphics, std::move(damage)});
}

// Both waits show the screen once at their start: a host's wait only brings in keys, so
// nothing changes on the screen while the program waits.
void Machine::WaitForKey() {
  ShowIfChanged();
  host_.Look(keyboard);
  while (!keyboard.Waiting()) host_.Wait(keyboard, std::nullopt);
}

void Machine::WaitUntil(Millis deadline) {
  ShowIfChanged();
  host_.Look(keyboard);
  while (host_.Now() < deadline) host_.Wait(keyboard, deadline);
}

void Machine::CheckBreak() {
  if (!keyboard.BreakPending()) return;
  keyboard.Clear();
  mode = Mode::kText;  // the program ends: the text screen comes back
  text.Write("^C");
  text.NewLine();
  MarkChanged();
  ShowIfChanged();
  throw ProgramExit{kExitBreak, true, {}};
}

ProgramExit Machine::Run(void (*program)()) {
  ProgramExit exit;
  try {
    program();
  } catch (const ProgramExit& e) {
    exit = e;
  } catch (const std::bad_alloc&) {
    // The host gives the display back as after any end, and main says why.
    exit = ProgramExit{kExitFailure, false, kOutOfMemory};
  }
  host_.Finish(exit);
  return exit;
}

Attachment::Attachment(Host& host)
    : machine_(std::make_unique<Machine>(host)), previous_(the_machine) {
  the_machine = machine_.get();
}

Attachment::~Attachment() {
  // Attachments end in the reverse order of their start; one that ends out of turn would
  // leave a machine attached whose host may be gone.
  if (the_machine != machine_.get()) std::abort();
  the_machine = previous_;
}

Machine& TheMachine() {
  assert(the_machine != nullptr);
  return *the_machine;
}

}  // namespace pc
