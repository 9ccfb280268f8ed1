// The graphics operations on the virtual PC's surface.
#include "platform/graphics.h"

#include "platform/machine.h"

using pc::TheMachine;

namespace {

// Drawing changes the surface only while the graphics screen is open.
pc::Surface* OpenSurface() {
  pc::Machine& machine = TheMachine();
  // Null tells the drawing calls to do nothing, so in text mode they neither touch the surface nor
  // mark a change.
  if (machine.mode != pc::Mode::kGraphics) return nullptr;
  machine.MarkChanged();
  return &machine.graphics;
}

}  // namespace

// Both references are outputs only: their incoming values are never read, so the caller cannot
// choose a driver or mode through them.
void InitGraph(std::int16_t& driver, std::int16_t& mode, std::string_view /*path*/) {
  pc::Machine& machine = TheMachine();
  const std::int16_t status = machine.GraphicsStatus();
  // On failure the screen mode stays as it was, and the status goes both to driver and to
  // graph_result for GraphResult; the mode argument is left alone.
  if (status != 0) {
    machine.graph_result = status;
    driver = status;
    return;
  }
  machine.mode = pc::Mode::kGraphics;
  machine.graphics.Reset();
  machine.graph_result = 0;
  machine.MarkChanged();
  driver = kVga;
  mode = kVgaHi;
}

// Reading the result clears it: after a failure with -3 the first call returns -3 and the next 0.
// A caller that needs the code twice, to test it and to pass it to GraphErrorMsg, must keep a
// copy.
std::int16_t GraphResult() {
  pc::Machine& machine = TheMachine();
  const std::int16_t code = machine.graph_result;
  machine.graph_result = 0;
  return code;
}

std::string GraphErrorMsg(std::int16_t code) {
  switch (code) {
    case 0:
      return "No error";
    case -1:
      return "(BGI) graphics not installed";
    case -2:
      return "Graphics hardware not detected";
    case -3:
      return "Device driver file not found (EGAVGA.BGI)";
    case -4:
      return "Invalid device driver file (EGAVGA.BGI)";
    case -5:
      return "Not enough memory to load driver";
    case -6:
      return "Out of memory in scan fill";
    case -7:
      return "Out of memory in flood fill";
    case -8:
      return "Font file not found (TRIP.CHR)";
    case -9:
      return "Not enough memory to load font";
    case -10:
      return "Invalid graphics mode for selected driver";
    case -11:
      return "Graphics error";
    case -12:
      return "Graphics I/O error";
    case -13:
      return "Invalid font file (TRIP.CHR)";
    case -14:
      return "Invalid font number";
    case -18:
      return "Invalid version";
    default:
      // Codes without a text of their own keep their number, so -15 gives "Graphics error (-15)".
      return "Graphics error (" + std::to_string(code) + ")";
  }
}

// Unlike the drawing calls, this reaches the surface in either mode and marks no change.
void SetColor(int colour) { TheMachine().graphics.SetColour(colour); }

void SetBkColor(int colour) {
  if (pc::Surface* surface = OpenSurface()) surface->SetBackground(colour);
}

void Line(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
  if (pc::Surface* surface = OpenSurface()) surface->Line(x1, y1, x2, y2);
}

void Rectangle(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
  if (pc::Surface* surface = OpenSurface()) surface->Rectangle(x1, y1, x2, y2);
}

void OutTextXY(std::int16_t x, std::int16_t y, std::string_view cp852) {
  if (pc::Surface* surface = OpenSurface()) surface->OutText(x, y, cp852);
}

void CloseGraph() {
  pc::Machine& machine = TheMachine();
  // Without this check, a call in text mode would reset the text screen.
  if (machine.mode != pc::Mode::kGraphics) return;
  machine.mode = pc::Mode::kText;
  machine.text.ModeReset();
  machine.MarkChanged();
}
