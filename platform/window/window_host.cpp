// The window host: the virtual PC in one SDL2 window that behaves like a VGA monitor. The
// window keeps its size through mode changes; the picture is scaled by whole numbers with
// sharp pixels and black bars, and the program sleeps in SDL's event wait.
#include "platform/window/window_host.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

#include "platform/window/keys.h"
#include "platform/window/picture.h"
#include "platform/window/x11_errors.h"

namespace pc {
namespace {

// True when the renderer is OpenGL rasterised in software (llvmpipe, softpipe, swrast).
bool RendersOnCpu(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0)
    return false;
  using GetString = const unsigned char* (*)(unsigned int);
  auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (get_string == nullptr) return false;
  constexpr unsigned int kGlRenderer = 0x1F01;
  const unsigned char* name = get_string(kGlRenderer);
  if (name == nullptr) return false;
  std::string_view gl = reinterpret_cast<const char*>(name);
  for (std::string_view software : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"})
    if (gl.find(software) != std::string_view::npos) return true;
  return false;
}

// Lets SDL try only the desktops the environment names, in SDL's own order; left to itself
// it would fall back to drivers that draw into memory and show nothing. SDL_VIDEODRIVER,
// when set, decides instead.
bool ChooseVideoDriver(std::string& why_not) {
  if (SDL_getenv("SDL_VIDEODRIVER") != nullptr) return true;
  auto set = [](const char* name) {
    const char* value = SDL_getenv(name);
    return value != nullptr && *value != '\0';
  };
  bool x11 = set("DISPLAY");
  bool wayland = set("WAYLAND_DISPLAY");
  if (!x11 && !wayland) {
    why_not = "no graphical display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    return false;
  }
  SDL_SetHint(SDL_HINT_VIDEODRIVER, x11 && wayland ? "x11,wayland" : x11 ? "x11" : "wayland");
  return true;
}

// ---------------------------------------------------------------------------------------
// The host
// ---------------------------------------------------------------------------------------

class WindowHost final : public Host {
 public:
  WindowHost() : start_(std::chrono::steady_clock::now()) {}
  ~WindowHost() override { Close(); }

  // Opens SDL's video, the window and its renderer; false with the reason when it cannot.
  bool Open(std::string& why_not);

  void Show(const Screen& screen) override;
  void Wait(Keyboard& keyboard, std::optional<Millis> deadline) override;
  Millis Now() override;
  void Finish(const ProgramExit&) override { Close(); }

 private:
  bool MakeTextures();
  void Handle(const SDL_Event& event, Keyboard& keyboard);
  // Carries out what the key translation made of the events.
  void Apply(const std::vector<KeyAction>& actions, Keyboard& keyboard);
  // Uploads the pixels of the current mode and shows them in the window.
  void Present();
  void Close();

  std::chrono::steady_clock::time_point start_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* graphics_texture_ = nullptr;
  SDL_Texture* text_texture_ = nullptr;
  bool sdl_up_ = false;

  Mode mode_ = Mode::kText;
  TextScreen text_;  // the text screen last shown, for redrawing its cursor
  bool cursor_on_ = true;
  std::vector<std::uint32_t> graphics_pixels_ =
      std::vector<std::uint32_t>(kGraphWidth * kGraphHeight);
  std::vector<std::uint32_t> text_pixels_ =
      std::vector<std::uint32_t>(kTextPixelWidth * kTextPixelHeight);
  KeyTranslator keys_;
};

bool WindowHost::Open(std::string& why_not) {
  // Only video (with its events): joystick or sensor subsystems make the event wait poll.
  // SDL's signal handlers stay: SIGINT and SIGTERM arrive as a quit event and end the
  // program as closing the window does.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  if (!ChooseVideoDriver(why_not)) return false;
  IgnoreStaleWakeups();
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    why_not = SDL_GetError();
    if (const char* x = SDL_getenv("DISPLAY")) why_not += std::string(" (DISPLAY=") + x + ")";
    return false;
  }
  sdl_up_ = true;
  SDL_Rect usable{0, 0, kGraphWidth, kGraphHeight};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
  int scale = FirstWindowScale(usable.w, usable.h);
  window_ = SDL_CreateWindow("wormfield", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             kGraphWidth * scale, kGraphHeight * scale,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
  if (window_ == nullptr) {
    why_not = SDL_GetError();
    return false;
  }
  SDL_SetWindowMinimumSize(window_, kGraphWidth / 4, kGraphHeight / 4);
  if (const char* driver = SDL_GetCurrentVideoDriver(); driver && std::strcmp(driver, "x11") == 0)
    EndOnLostDisplay();
  // No vsync: presenting must not hold the program up. OpenGL done on the CPU (as under a
  // virtual X server) costs far more than SDL's own drawing straight into the window,
  // unless SDL_RENDER_DRIVER asks for it.
  renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (renderer_ != nullptr && SDL_getenv("SDL_RENDER_DRIVER") == nullptr &&
      RendersOnCpu(renderer_)) {
    SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
  }
  if (renderer_ == nullptr) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  }
  if (renderer_ == nullptr || !MakeTextures()) {
    why_not = SDL_GetError();
    return false;
  }
  SDL_StartTextInput();
  // The window appears once its renderer is settled (an OpenGL renderer may have had SDL
  // make the window anew). The PC starts in text mode: blank, the cursor at the top left.
  SDL_ShowWindow(window_);
  DrawText(text_, cursor_on_, text_pixels_.data());
  Present();
  return true;
}

bool WindowHost::MakeTextures() {
  if (graphics_texture_ != nullptr) SDL_DestroyTexture(graphics_texture_);
  if (text_texture_ != nullptr) SDL_DestroyTexture(text_texture_);
  graphics_texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                        SDL_TEXTUREACCESS_STREAMING, kGraphWidth, kGraphHeight);
  text_texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                    SDL_TEXTUREACCESS_STREAMING, kTextPixelWidth, kTextPixelHeight);
  if (graphics_texture_ == nullptr || text_texture_ == nullptr) return false;
  SDL_SetTextureScaleMode(graphics_texture_, SDL_ScaleModeNearest);
  SDL_SetTextureScaleMode(text_texture_, SDL_ScaleModeNearest);
  return true;
}

void WindowHost::Close() {
  if (text_texture_ != nullptr) SDL_DestroyTexture(text_texture_);
  if (graphics_texture_ != nullptr) SDL_DestroyTexture(graphics_texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  if (sdl_up_) SDL_Quit();
  text_texture_ = graphics_texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  sdl_up_ = false;
}

// ---------------------------------------------------------------------------------------
// Showing
// ---------------------------------------------------------------------------------------

void WindowHost::Show(const Screen& screen) {
  mode_ = screen.mode;
  if (mode_ == Mode::kGraphics) {
    DrawGraphics(screen.graphics, graphics_pixels_.data());
  } else {
    text_ = screen.text;
    cursor_on_ = CursorOn(Now());
    DrawText(text_, cursor_on_, text_pixels_.data());
  }
  Present();
}

void WindowHost::Present() {
  bool graphics = mode_ == Mode::kGraphics;
  SDL_Texture* texture = graphics ? graphics_texture_ : text_texture_;
  const std::uint32_t* pixels = graphics ? graphics_pixels_.data() : text_pixels_.data();
  int width = graphics ? kGraphWidth : kTextPixelWidth;
  SDL_UpdateTexture(texture, nullptr, pixels, width * 4);

  int out_width = 0, out_height = 0;
  SDL_GetRendererOutputSize(renderer_, &out_width, &out_height);
  Rect fit = FitPicture(out_width, out_height);
  SDL_Rect dest{fit.x, fit.y, fit.w, fit.h};
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  // The 400 lines of text mode fill the same 4:3 area as the 480 of graphics, as a
  // VGA monitor stretches them.
  SDL_RenderCopy(renderer_, texture, nullptr, &dest);
  SDL_RenderPresent(renderer_);
}

// ---------------------------------------------------------------------------------------
// Waiting and input
// ---------------------------------------------------------------------------------------

void WindowHost::Wait(Keyboard& keyboard, std::optional<Millis> deadline) {
  Millis now = Now();
  Millis wake = deadline ? *deadline : -1;
  if (mode_ == Mode::kText) {
    Millis blink = NextCursorChange(now);
    if (wake < 0 || blink < wake) wake = blink;
  }
  SDL_Event event;
  int got = 0;
  if (wake < 0) {
    got = SDL_WaitEvent(&event);
  } else {
    Millis timeout = std::clamp<Millis>(wake - now, 0, std::numeric_limits<int>::max());
    got = SDL_WaitEventTimeout(&event, static_cast<int>(timeout));
  }
  if (got != 0) {
    Handle(event, keyboard);
    while (SDL_PollEvent(&event) != 0) Handle(event, keyboard);
    Apply(keys_.Flush(), keyboard);
  }
  if (mode_ == Mode::kText && CursorOn(Now()) != cursor_on_) {
    cursor_on_ = !cursor_on_;
    DrawCell(text_, text_.CursorColumn(), text_.CursorRow(), cursor_on_, text_pixels_.data());
    Present();
  }
}

void WindowHost::Handle(const SDL_Event& event, Keyboard& keyboard) {
  switch (event.type) {
    case SDL_QUIT:
      // The window closed, or SIGINT/SIGTERM: the program ends at once.
      throw ProgramExit{255};
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          Present();
          break;
        default:
          break;
      }
      return;
    case SDL_RENDER_TARGETS_RESET:
      Present();
      return;
    case SDL_RENDER_DEVICE_RESET:
      if (MakeTextures()) Present();
      return;
    default:
      break;
  }
  Apply(keys_.Translate(event), keyboard);
}

void WindowHost::Apply(const std::vector<KeyAction>& actions, Keyboard& keyboard) {
  for (const KeyAction& action : actions) {
    switch (action.kind) {
      case KeyAction::Kind::kKey:
        keyboard.Press(action.key);
        break;
      case KeyAction::Kind::kBreak:
        keyboard.Break();
        break;
      case KeyAction::Kind::kToggleFullscreen: {
        bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
        SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        Present();
        break;
      }
    }
  }
}

// ---------------------------------------------------------------------------------------
// Time
// ---------------------------------------------------------------------------------------

Millis WindowHost::Now() {
  auto since_start = std::chrono::steady_clock::now() - start_;
  return std::chrono::duration_cast<std::chrono::milliseconds>(since_start).count();
}

}  // namespace

std::unique_ptr<Host> OpenWindowHost(std::string& why_not) {
  auto host = std::make_unique<WindowHost>();
  if (!host->Open(why_not)) return nullptr;
  return host;
}

}  // namespace pc
