// The web host: the virtual PC drawn on the page's canvas, scaled here to the size the page
// asks for. Its waits return to the browser (Asyncify) until a key arrives, the page is
// laid out anew or the time is up, so the page costs nothing while the program waits. The
// page itself (page.html) places the canvas and gathers the keys.
#include "platform/web/web_host.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/key_help.h"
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

// The size in device pixels the page wants the canvas to have for a picture of the height
// (480: graphics, 400: text), as width × 65536 + height.
EM_JS(int, PageCanvasSize, (int height), {
  const size = wormfieldPage.canvasSize(height);
  return size[0] * 65536 + size[1];
});

// Puts the RGBA pixels, w × h, at (x, y) of a canvas of width × height; `last` when they
// are the last of a picture shown.
EM_JS(void, PageDraw,
      (const std::uint32_t* rgba, int x, int y, int w, int h, int width, int height, bool last), {
        wormfieldPage.draw(HEAPU8.subarray(rgba, rgba + w * h * 4), x, y, w, h, width, height,
                           last);
      });

// Blinks the text cursor with the period: lit and unlit are the w × h RGBA pixels at (x, y)
// of the canvas with the cursor lit and not; null stops the blinking.
EM_JS(void, PageCursor,
      (const std::uint32_t* lit, const std::uint32_t* unlit, int x, int y, int w, int h,
       int period),
      {
        wormfieldPage.cursor(lit ? HEAPU8.subarray(lit, lit + w * h * 4) : null,
                             unlit ? HEAPU8.subarray(unlit, unlit + w * h * 4) : null, x, y, w, h,
                             period);
      });

// Returns to the browser until a key event waits, the page wants the picture at another
// size or timeout milliseconds pass (below 0: no limit).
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

// Whether the player chose on the page to have the item in colours told apart by every eye.
EM_JS(bool, PageColourBlind, (), { return wormfieldPage.choices.colourBlind; });

// Gives the page the keys of the screen shown, for the line below the picture, and how many
// columns the longest such line of any mode takes.
EM_JS(void, PageKeyHelp, (const char* line, int columns),
      { wormfieldPage.keyHelp(UTF8ToString(line), columns); });

// Gives the page the key help of the mode.
void ShowKeyHelp(Mode mode) {
  const std::size_t columns =
      std::max(ShortKeyHelp(Mode::kGraphics).size(), ShortKeyHelp(Mode::kText).size());
  PageKeyHelp(std::string(ShortKeyHelp(mode)).c_str(), static_cast<int>(columns));
}

// Gives the page its "How to play": the game's keys and the menu's, each a heading and
// lines.
EM_JS(void, PageHowToPlay, (const char* game, const char* menu),
      { wormfieldPage.howToPlay(UTF8ToString(game), UTF8ToString(menu)); });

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

// The most pixels put on the canvas at once: a bigger picture goes in bands of rows. A
// canvas is narrower than this (its size comes in 16 bits).
constexpr int kBandPixels = 1 << 18;

class WebHost final : public Host {
 public:
  explicit WebHost(ColourBlindChosen colour_blind);

  void Show(const Screen& screen) override;
  void Wait(Keyboard& keyboard, std::optional<Millis> deadline) override;
  Millis Now() override { return static_cast<Millis>(emscripten_get_now() - start_); }
  // The keys that arrived came in while the program was waiting: nothing else can have
  // happened since, so a poll need not return to the browser.
  void Poll(Keyboard& keyboard) override { TakeInput(keyboard); }
  void Finish(const ProgramExit& exit) override { PageEnded(exit.status); }

 private:
  // Each draws into the picture only the damaged pixels, and scales to the canvas only
  // what they change; nothing at all when none are.
  void ShowGraphics(const Surface& surface, const Damage& damage);
  void ShowText(const TextScreen& text, const Damage& damage);
  // Takes the canvas size the page wants now; true when it changed, and then nothing of
  // the picture is on the canvas.
  bool Resized();
  // Scales the pixels of the picture in `changed` and puts them on the canvas.
  void Draw(const Rect& changed);
  // Scales the canvas pixels in `part` into `to`, part.w pixels a row.
  void Scale(Rect part, std::uint32_t* to) const;
  // Gives the page the cursor's cell as it shows lit and unlit, scaled, to blink.
  void SendCursor();
  // Puts the key events and the pads' keystrokes the page has gathered into the keyboard.
  void TakeInput(Keyboard& keyboard);
  void TakeKeys(Keyboard& keyboard);
  void TakePads(Keyboard& keyboard);
  // Tells colour_blind_chosen_ of the page's choice when it changed.
  void FollowChoices();
  int Height() const { return mode_ == Mode::kGraphics ? kGraphHeight : kTextPixelHeight; }
  Rect Fit() const { return {0, 0, canvas_width_, canvas_height_}; }

  double start_;
  ColourBlindChosen colour_blind_chosen_;
  bool colour_blind_ = false;
  Mode mode_ = Mode::kText;
  bool canvas_valid_ = false;  // the canvas shows picture_ in the current mode and size
  int canvas_width_ = 0, canvas_height_ = 0;
  // The PC's picture, 640 pixels a row in either mode, as the canvas shows it scaled.
  std::vector<std::uint32_t> picture_ = std::vector<std::uint32_t>(kGraphWidth * kGraphHeight);
  std::vector<std::uint32_t> band_ = std::vector<std::uint32_t>(kBandPixels);
  // In text mode, the cursor's cell in the picture and its pixels lit, for the blink.
  Rect cursor_;
  std::array<std::uint32_t, kCellWidth * kCellHeight> cursor_cell_{};
  // The pads the page has seen, by the browser's index: the last state and its keystrokes.
  struct Pad {
    PadState state;
    PadKeys keys;
  };
  std::map<int, Pad> pads_;
};

// The long key help of the mode, its lines joined.
std::string Lines(Mode mode) {
  std::string lines;
  for (std::string_view line : LongKeyHelp(mode)) lines.append(line).append("\n");
  lines.pop_back();
  return lines;
}

WebHost::WebHost(ColourBlindChosen colour_blind)
    : start_(emscripten_get_now()), colour_blind_chosen_(colour_blind) {
  colour_blind_chosen_(colour_blind_ = PageColourBlind());
  PagePadLayout(kPadLayout);
  PageHowToPlay(Lines(Mode::kGraphics).c_str(), Lines(Mode::kText).c_str());
  ShowKeyHelp(mode_);
  // The PC starts in text mode: blank, the cursor at the top left.
  ShowText(TextScreen(), Damage::Everything());
}

void WebHost::Show(const Screen& screen) {
  if (screen.mode != mode_) {
    canvas_valid_ = false;  // the canvas changes its size
    ShowKeyHelp(screen.mode);
  }
  mode_ = screen.mode;
  if (Resized()) canvas_valid_ = false;
  // A canvas of another mode or size, or none yet, is drawn whole.
  const Damage damage = canvas_valid_ ? screen.damage : Damage::Everything();
  if (mode_ == Mode::kGraphics)
    ShowGraphics(screen.graphics, damage);
  else
    ShowText(screen.text, damage);
}

bool WebHost::Resized() {
  const int size = PageCanvasSize(Height());
  const int width = std::max(size >> 16, 1), height = std::max(size & 0xFFFF, 1);
  if (width == canvas_width_ && height == canvas_height_) return false;
  canvas_width_ = width;
  canvas_height_ = height;
  return true;
}

void WebHost::ShowGraphics(const Surface& surface, const Damage& damage) {
  PageCursor(nullptr, nullptr, 0, 0, 0, 0, 0);
  cursor_ = {};
  Rect box;
  for (const Rect& part : damage.Within(kGraphWidth, kGraphHeight)) {
    picture::DrawGraphicsPart(surface, part, picture_.data(), kCanvasPalette);
    box = Union(box, part);
  }
  if (!box.Empty()) Draw(box);
}

void WebHost::ShowText(const TextScreen& text, const Damage& damage) {
  PageCursor(nullptr, nullptr, 0, 0, 0, 0, 0);  // its cell as the picture has it
  Rect box;
  for (const Rect& cells : damage.Within(kTextColumns, kTextRows)) {
    picture::DrawCells(text, cells, false, picture_.data(), kCanvasPalette);
    box = Union(box, picture::CellPixels(cells));
  }
  if (!box.Empty()) Draw(box);

  // The page blinks the cursor itself, from its cell drawn lit: the program need not wake
  // for it.
  cursor_ = picture::CellPixels({text.CursorColumn() - 1, text.CursorRow() - 1, 1, 1});
  picture::DrawCellAt(text, text.CursorColumn(), text.CursorRow(), true, cursor_cell_.data(),
                      kCellWidth, kCanvasPalette);
  SendCursor();
}

void WebHost::Scale(Rect part, std::uint32_t* to) const {
  // A canvas of the part alone, with the whole picture's place moved to match.
  const picture::Canvas canvas{to, part.w, part.h, part.w};
  const Rect fit{-part.x, -part.y, canvas_width_, canvas_height_};
  picture::ScalePicture(picture_.data(), kGraphWidth, Height(), canvas, fit,
                        {0, 0, part.w, part.h});
}

void WebHost::Draw(const Rect& changed) {
  if (canvas_width_ == 0) Resized();
  const Rect box = picture::ScaledRect(changed, kGraphWidth, Height(), Fit());
  const int rows = std::max(kBandPixels / std::max(box.w, 1), 1);
  for (int y = box.y; y < box.Bottom(); y += rows) {
    const Rect band{box.x, y, box.w, std::min(rows, box.Bottom() - y)};
    Scale(band, band_.data());
    PageDraw(band_.data(), band.x, band.y, band.w, band.h, canvas_width_, canvas_height_,
             band.Bottom() == box.Bottom());
  }
  canvas_valid_ = true;
}

void WebHost::SendCursor() {
  if (cursor_.Empty()) return;
  const Rect shown = picture::ScaledRect(cursor_, kGraphWidth, Height(), Fit());
  const auto size = static_cast<std::size_t>(shown.w) * static_cast<std::size_t>(shown.h);
  std::vector<std::uint32_t> unlit(size), lit(size);
  Scale(shown, unlit.data());
  // The cell lit in the picture for a moment, so that its neighbours blend with it too.
  std::array<std::uint32_t, kCellWidth * kCellHeight> kept;
  std::uint32_t* top = picture_.data() + cursor_.y * kGraphWidth + cursor_.x;
  for (int line = 0; line < kCellHeight; ++line) {
    std::uint32_t* row = top + line * kGraphWidth;
    std::copy_n(row, kCellWidth, kept.data() + line * kCellWidth);
    std::copy_n(cursor_cell_.data() + line * kCellWidth, kCellWidth, row);
  }
  Scale(shown, lit.data());
  for (int line = 0; line < kCellHeight; ++line)
    std::copy_n(kept.data() + line * kCellWidth, kCellWidth, top + line * kGraphWidth);
  PageCursor(lit.data(), unlit.data(), shown.x, shown.y, shown.w, shown.h, kCursorBlinkMillis);
}

void WebHost::Wait(Keyboard& keyboard, std::optional<Millis> deadline) {
  Millis now = Now();
  // A held direction's repeat and the break chord wake the program too.
  for (const auto& [index, pad] : pads_)
    if (auto due = pad.keys.Deadline(); due && (!deadline || *due < *deadline)) deadline = due;
  PageWait(!deadline ? -1.0 : static_cast<double>(*deadline > now ? *deadline - now : 0));
  // Laid out anew: the whole picture at its new size.
  if (canvas_valid_ && Resized()) {
    Draw({0, 0, kGraphWidth, Height()});
    SendCursor();
  }
  FollowChoices();
  TakeInput(keyboard);
}

void WebHost::FollowChoices() {
  if (PageColourBlind() == colour_blind_) return;
  colour_blind_chosen_(colour_blind_ = !colour_blind_);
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

std::unique_ptr<Host> OpenWebHost(ColourBlindChosen colour_blind) {
  return std::make_unique<web::WebHost>(colour_blind);
}

void WaitForRestart() { web::PageWaitForRestart(); }

}  // namespace pc
