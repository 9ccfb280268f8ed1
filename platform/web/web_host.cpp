// The web host: the virtual PC drawn on the page's canvas. Its waits return to the browser
// (Asyncify) until a key arrives or the time is up, so the page costs nothing while the
// program waits. The page itself (page.html) scales the canvas and gathers the keys.
#include "platform/web/web_host.h"

#include <emscripten.h>

#include <cstdint>
#include <vector>

#include "platform/web/dom_keys.h"
#include "platform/window/picture.h"

namespace pc {
namespace {

// ---------------------------------------------------------------------------------------
// The page's side
// ---------------------------------------------------------------------------------------

// Puts the rectangle (x, y, w, h) of the RGBA picture of width × height on the canvas.
EM_JS(void, PageDraw,
      (const std::uint32_t* rgba, int width, int height, int x, int y, int w, int h), {
        wormfieldPage.draw(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height, x, y, w,
                           h);
      });

// Returns to the browser until a key event waits or timeout milliseconds pass (below 0:
// no limit).
EM_ASYNC_JS(void, PageWait, (double timeout), { await wormfieldPage.waitForInput(timeout); });

// Takes the oldest key event: its key name into name (size bytes), and returns the
// character it types shifted left by 5 with the modifier bits below; -1 when none waits.
EM_JS(int, PageTakeKey, (char* name, int size), {
  const event = wormfieldPage.takeKey();
  if (!event) return -1;
  stringToUTF8(event.key, name, size);
  return event.typed * 32 + event.modifiers;
});

// Milliseconds since local midnight by the browser's clock.
EM_JS(double, PageTimeOfDay, (), {
  const d = new Date();
  return ((d.getHours() * 60 + d.getMinutes()) * 60 + d.getSeconds()) * 1000 + d.getMilliseconds();
});

// Shows, in the picture's place, that the program ended with the status.
EM_JS(void, PageEnded, (int status), { wormfieldPage.ended(status); });

// Returns once the player has pressed a key or clicked; the picture is back in its place.
EM_ASYNC_JS(void, PageWaitForRestart, (), { await wormfieldPage.waitForRestart(); });

// ---------------------------------------------------------------------------------------
// The host
// ---------------------------------------------------------------------------------------

// 0xAARRGGBB as the bytes R, G, B, A that the canvas takes.
constexpr std::uint32_t CanvasPixel(std::uint32_t argb) {
  return (argb & 0xFF00FF00u) | ((argb >> 16) & 0xFFu) | ((argb & 0xFFu) << 16);
}

class WebHost final : public Host {
 public:
  WebHost();

  void Show(const Screen& screen) override;
  void Wait(Keyboard& keyboard, std::optional<Millis> deadline) override;
  Millis Now() override { return static_cast<Millis>(emscripten_get_now() - start_); }
  Millis TimeOfDay() override { return static_cast<Millis>(PageTimeOfDay()); }
  std::int16_t GraphicsStatus() override { return 0; }
  void Finish(const ProgramExit& exit) override { PageEnded(exit.status); }

 private:
  // Converts the picture drawn in argb_ and puts on the canvas only the rectangle in which
  // it differs from what the canvas shows.
  void SendChanges();
  // Converts the rectangle of argb_ and puts it on the canvas.
  void Send(int x, int y, int w, int h);
  int Height() const { return mode_ == Mode::kGraphics ? kGraphHeight : kTextPixelHeight; }

  double start_;
  Mode mode_ = Mode::kText;
  bool canvas_valid_ = false;  // rgba_ holds what the canvas shows
  TextScreen text_;            // the text screen last shown, for redrawing its cursor
  bool cursor_on_ = true;
  std::vector<std::uint32_t> argb_ = std::vector<std::uint32_t>(kGraphWidth * kGraphHeight);
  std::vector<std::uint32_t> rgba_ = std::vector<std::uint32_t>(kGraphWidth * kGraphHeight);
};

WebHost::WebHost() : start_(emscripten_get_now()) {
  // The PC starts in text mode: blank, the cursor at the top left.
  cursor_on_ = CursorOn(0);
  DrawText(text_, cursor_on_, argb_.data());
  SendChanges();
}

void WebHost::Show(const Screen& screen) {
  if (screen.mode != mode_) canvas_valid_ = false;  // the canvas changes its size
  mode_ = screen.mode;
  if (mode_ == Mode::kGraphics) {
    DrawGraphics(screen.graphics, argb_.data());
  } else {
    text_ = screen.text;
    cursor_on_ = CursorOn(Now());
    DrawText(text_, cursor_on_, argb_.data());
  }
  SendChanges();
}

void WebHost::SendChanges() {
  int height = Height();
  if (!canvas_valid_) {
    canvas_valid_ = true;
    Send(0, 0, kGraphWidth, height);
    return;
  }
  int left = kGraphWidth, right = -1, top = height, bottom = -1;
  for (int y = 0; y < height; ++y) {
    const std::uint32_t* in = argb_.data() + y * kGraphWidth;
    std::uint32_t* out = rgba_.data() + y * kGraphWidth;
    for (int x = 0; x < kGraphWidth; ++x) {
      std::uint32_t pixel = CanvasPixel(in[x]);
      if (pixel == out[x]) continue;
      out[x] = pixel;
      if (x < left) left = x;
      if (x > right) right = x;
      if (y < top) top = y;
      bottom = y;
    }
  }
  if (right < 0) return;  // nothing changed: the canvas is left alone
  PageDraw(rgba_.data(), kGraphWidth, height, left, top, right - left + 1, bottom - top + 1);
}

void WebHost::Send(int x, int y, int w, int h) {
  for (int row = y; row < y + h; ++row)
    for (int column = x; column < x + w; ++column)
      rgba_[row * kGraphWidth + column] = CanvasPixel(argb_[row * kGraphWidth + column]);
  PageDraw(rgba_.data(), kGraphWidth, Height(), x, y, w, h);
}

void WebHost::Wait(Keyboard& keyboard, std::optional<Millis> deadline) {
  Millis now = Now();
  Millis wake = deadline ? *deadline : -1;
  if (mode_ == Mode::kText) {
    Millis blink = NextCursorChange(now);
    if (wake < 0 || blink < wake) wake = blink;
  }
  PageWait(wake < 0 ? -1.0 : static_cast<double>(wake > now ? wake - now : 0));

  char name[32];
  for (int taken; (taken = PageTakeKey(name, sizeof name)) >= 0;) {
    DomKey event{name, static_cast<char32_t>(taken >> 5), static_cast<unsigned>(taken & 31)};
    if (auto stroke = TranslateDomKey(event)) {
      if (stroke->is_break)
        keyboard.Break();
      else
        keyboard.Press(stroke->key);
    }
  }

  if (mode_ == Mode::kText && CursorOn(Now()) != cursor_on_) {
    cursor_on_ = !cursor_on_;
    int column = text_.CursorColumn(), row = text_.CursorRow();
    DrawCell(text_, column, row, cursor_on_, argb_.data());
    Send((column - 1) * 8, (row - 1) * 16, 8, 16);
  }
}

}  // namespace

std::unique_ptr<Host> OpenWebHost() { return std::make_unique<WebHost>(); }

void WaitForRestart() { PageWaitForRestart(); }

}  // namespace pc
