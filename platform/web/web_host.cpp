// The web host: the virtual PC drawn on the page's canvas. Its waits return to the browser
// (Asyncify) until a key arrives or the time is up, so the page costs nothing while the
// program waits. The page itself (page.html) scales the canvas and gathers the keys.
#include "platform/web/web_host.h"

#include <emscripten.h>

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "platform/pad.h"
#include "platform/palette.h"
#include "platform/picture/picture.h"
#include "platform/web/dom_keys.h"

namespace pc {
namespace web {
namespace {

// The text screen as the window draws it: cells of the 8×16 font, the cursor's lines lit.
using picture::kCellHeight;
using picture::kCellWidth;
using picture::kCursorBlinkMillis;
using picture::kTextPixelHeight;

// ---------------------------------------------------------------------------------------
// The page's side
// ---------------------------------------------------------------------------------------

// Puts the rectangle (x, y, w, h) of the RGBA picture of width × height on the canvas.
EM_JS(void, PageDraw,
      (const std::uint32_t* rgba, int width, int height, int x, int y, int w, int h), {
        wormfieldPage.draw(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height, x, y, w,
                           h);
      });

// Blinks the text cursor with the period: cell is the 8×16 RGBA picture of its cell with
// the cursor lit, at (x, y) of the text picture; null stops the blinking.
EM_JS(void, PageCursor, (const std::uint32_t* cell, int x, int y, int period), {
  wormfieldPage.cursor(cell ? HEAPU8.subarray(cell, cell + 8 * 16 * 4) : null, x, y, period);
});

// Returns to the browser until a key event waits or timeout milliseconds pass (below 0:
// no limit).
EM_ASYNC_JS(void, PageWait, (double timeout), { await wormfieldPage.waitForInput(timeout); });

// Takes the oldest key event: its place on the keyboard into code and its key name into
// name (size bytes each), and returns the character it types shifted left by 7 with the
// modifier bits below; -1 when none waits.
EM_JS(int, PageTakeKey, (char* code, char* name, int size), {
  const event = wormfieldPage.takeKey();
  if (!event) return -1;
  stringToUTF8(event.code, code, size);
  stringToUTF8(event.key, name, size);
  return event.typed * 128 + event.modifiers;
});

// Takes the oldest change of a game pad the page has read: its buttons (bit n: PadButton
// n) and left stick, or that it is gone. Returns 1 for a state, 2 for a pad gone, 0 when
// none waits.
EM_JS(int, PageTakePad, (int* index, int* buttons, float* x, float* y), {
  const pad = wormfieldPage.takePad();
  if (!pad) return 0;
  HEAP32[index >> 2] = pad.index;
  if (pad.gone) return 2;
  HEAP32[buttons >> 2] = pad.buttons;
  HEAPF32[x >> 2] = pad.x;
  HEAPF32[y >> 2] = pad.y;
  return 1;
});

// Gives the page the pad's layout, which it shows below the picture while a pad is there.
EM_JS(void, PagePadLayout, (const char* text), { wormfieldPage.padLayout(UTF8ToString(text)); });

// Shows, in the picture's place, that the program ended with the status.
EM_JS(void, PageEnded, (int status), { wormfieldPage.ended(status); });

// Returns once the player has pressed a key or clicked; the picture is back in its place.
EM_ASYNC_JS(void, PageWaitForRestart, (), { await wormfieldPage.waitForRestart(); });

// ---------------------------------------------------------------------------------------
// The host
// ---------------------------------------------------------------------------------------

// The colours as the bytes R, G, B, A that the canvas takes.
constexpr picture::Palette kCanvasPalette = [] {
  picture::Palette colours{};
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const Rgb& c = kVgaPalette[i];
    colours[i] = 0xFF000000u | std::uint32_t{c.b} << 16 | std::uint32_t{c.g} << 8 | c.r;
  }
  return colours;
}();

class WebHost final : public Host {
 public:
  WebHost();

  void Show(const Screen& screen) override;
  void Wait(Keyboard& keyboard, std::optional<Millis> deadline) override;
  Millis Now() override { return static_cast<Millis>(emscripten_get_now() - start_); }
  // The keys that arrived came in while the program was waiting: nothing else can have
  // happened since, so a poll need not return to the browser.
  void Poll(Keyboard& keyboard) override { TakeInput(keyboard); }
  void Finish(const ProgramExit& exit) override { PageEnded(exit.status); }

 private:
  // Each puts on the canvas only the damaged pixels; nothing at all when none are.
  void ShowGraphics(const Surface& surface, const Damage& damage);
  void ShowText(const TextScreen& text, const Damage& damage);
  void Draw(const Rect& box);
  // Puts the key events and the pads' keystrokes the page has gathered into the keyboard.
  void TakeInput(Keyboard& keyboard);
  void TakeKeys(Keyboard& keyboard);
  void TakePads(Keyboard& keyboard);
  int Height() const { return mode_ == Mode::kGraphics ? kGraphHeight : kTextPixelHeight; }

  double start_;
  Mode mode_ = Mode::kText;
  bool canvas_valid_ = false;  // the canvas shows rgba_ in the current mode
  // The picture the canvas shows, 640 pixels a row in either mode.
  std::vector<std::uint32_t> rgba_ = std::vector<std::uint32_t>(kGraphWidth * kGraphHeight);
  std::array<std::uint32_t, kCellWidth * kCellHeight> cursor_cell_{};  // lit, for the blink
  // The pads the page has seen, by the browser's index: the last state and its keystrokes.
  struct Pad {
    PadState state;
    PadKeys keys;
  };
  std::map<int, Pad> pads_;
};

WebHost::WebHost() : start_(emscripten_get_now()) {
  PagePadLayout(kPadLayout);
  // The PC starts in text mode: blank, the cursor at the top left.
  ShowText(TextScreen(), Damage::Everything());
}

void WebHost::Show(const Screen& screen) {
  if (screen.mode != mode_) canvas_valid_ = false;  // the canvas changes its size
  mode_ = screen.mode;
  // A canvas of another mode, or none yet, is drawn whole.
  const Damage damage = canvas_valid_ ? screen.damage : Damage::Everything();
  if (mode_ == Mode::kGraphics)
    ShowGraphics(screen.graphics, damage);
  else
    ShowText(screen.text, damage);
}

void WebHost::ShowGraphics(const Surface& surface, const Damage& damage) {
  PageCursor(nullptr, 0, 0, 0);
  Rect box;
  for (const Rect& part : damage.Within(kGraphWidth, kGraphHeight)) {
    picture::DrawGraphicsPart(surface, part, rgba_.data(), kCanvasPalette);
    box = Union(box, part);
  }
  if (!box.Empty()) Draw(box);
}

void WebHost::ShowText(const TextScreen& text, const Damage& damage) {
  Rect box;
  for (const Rect& cells : damage.Within(kTextColumns, kTextRows)) {
    picture::DrawCells(text, cells, false, rgba_.data(), kCanvasPalette);
    box = Union(box, picture::CellPixels(cells));
  }
  if (!box.Empty()) Draw(box);

  // The page blinks the cursor itself, from its cell drawn lit: the program need not wake
  // for it.
  const Rect cell = picture::CellPixels({text.CursorColumn() - 1, text.CursorRow() - 1, 1, 1});
  picture::DrawCellAt(text, text.CursorColumn(), text.CursorRow(), true, cursor_cell_.data(),
                      kCellWidth, kCanvasPalette);
  PageCursor(cursor_cell_.data(), cell.x, cell.y, kCursorBlinkMillis);
}

void WebHost::Draw(const Rect& box) {
  canvas_valid_ = true;
  PageDraw(rgba_.data(), kGraphWidth, Height(), box.x, box.y, box.w, box.h);
}

void WebHost::Wait(Keyboard& keyboard, std::optional<Millis> deadline) {
  Millis now = Now();
  // A held direction's repeat and the break chord wake the program too.
  for (const auto& [index, pad] : pads_)
    if (auto due = pad.keys.Deadline(); due && (!deadline || *due < *deadline)) deadline = due;
  PageWait(!deadline ? -1.0 : static_cast<double>(*deadline > now ? *deadline - now : 0));
  TakeInput(keyboard);
}

void WebHost::TakeInput(Keyboard& keyboard) {
  TakeKeys(keyboard);
  TakePads(keyboard);
}

void WebHost::TakePads(Keyboard& keyboard) {
  int index = 0, buttons = 0;
  float x = 0, y = 0;
  for (int taken; (taken = PageTakePad(&index, &buttons, &x, &y)) != 0;) {
    if (taken == 2) {
      pads_.erase(index);  // what it held is let go without typing anything
      continue;
    }
    Pad& pad = pads_[index];
    pad.state = PadState{static_cast<std::uint32_t>(buttons), x, y};
    pad.keys.Update(pad.state, Now(), keyboard);
  }
  for (auto& [i, pad] : pads_) pad.keys.Update(pad.state, Now(), keyboard);
}

void WebHost::TakeKeys(Keyboard& keyboard) {
  char code[32], name[32];
  for (int taken; (taken = PageTakeKey(code, name, sizeof name)) >= 0;) {
    DomKey event{code, name, static_cast<char32_t>(taken >> 7), static_cast<unsigned>(taken & 127)};
    if (auto stroke = TranslateDomKey(event)) {
      if (stroke->is_break)
        keyboard.Break();
      else
        keyboard.Press(stroke->key);
    }
  }
}

}  // namespace
}  // namespace web

std::unique_ptr<Host> OpenWebHost() { return std::make_unique<web::WebHost>(); }

void WaitForRestart() { web::PageWaitForRestart(); }

}  // namespace pc
