// The console, keyboard and timing operations on the virtual PC.
#include "platform/console.h"

#include <string>

#include "platform/machine.h"

using pc::TheMachine;

namespace {

// The text screen, for an operation that changes it.
pc::TextScreen& ChangedText() {
  pc::Machine& machine = TheMachine();
  machine.MarkChanged();
  return machine.text;
}

// The text screen for output, which first takes a pending Ctrl-Break.
pc::TextScreen& Output() {
  TheMachine().CheckBreak();
  return ChangedText();
}

}  // namespace

void ClrScr() { ChangedText().Clear(); }
void GotoXY(int column, int row) { ChangedText().MoveCursor(column, row); }
void TextColor(int colour) { TheMachine().text.SetForeground(colour); }
void TextBackground(int colour) { TheMachine().text.SetBackground(colour); }
void Write(std::string_view cp852) { Output().Write(cp852); }
void Write(char ch) { Output().Put(static_cast<std::uint8_t>(ch)); }

void Write(std::int32_t value, int width) {
  std::string digits = std::to_string(value);
  if (static_cast<int>(digits.size()) < width)
    digits.insert(0, static_cast<std::size_t>(width) - digits.size(), ' ');
  Output().Write(digits);
}

void WriteLn() { Output().NewLine(); }

std::uint8_t ReadKey() {
  pc::Machine& machine = TheMachine();
  machine.CheckBreak();
  machine.WaitForKey();
  machine.CheckBreak();
  return *machine.keyboard.Take();
}

bool KeyPressed() {
  pc::Machine& machine = TheMachine();
  if (!machine.keyboard.Waiting()) {
    // The PC's keyboard fills on its own; a look at it takes in what has arrived.
    machine.Poll();
  }
  return machine.keyboard.Waiting();
}

void Delay(std::uint16_t ms) {
  pc::Machine& machine = TheMachine();
  machine.WaitUntil(machine.Now() + ms);
}

void Halt(int status) { throw pc::ProgramExit{status, false, {}}; }
