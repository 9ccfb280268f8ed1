// The window host: the virtual PC in one SDL2 window that behaves like a VGA monitor. The
// picture is scaled on the CPU into the window's pixels and only what changed is sent; the
// program sleeps on its X connection (elsewhere in SDL's event wait) until something comes.
// The window keeps its size through mode changes.
#include "platform/window/window_host.h"

#include <SDL.h>
#include <glob.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/key_help.h"
#include "platform/picture/picture.h"
#include "platform/window/keys.h"
#include "platform/window/module.h"
#include "platform/window/pad.h"
#include "platform/window/x11.h"

namespace pc {
namespace window {
namespace {

using picture::Canvas;
using picture::kTextPixelHeight;
using picture::kTextPixelWidth;

// The smallest window the window managers are asked to allow: the picture at its own size.
constexpr int kMinimumWidth = kGraphWidth, kMinimumHeight = kGraphHeight;
// How long a fullscreen toggle may wait for the window to change before another is taken.
constexpr Millis kTogglePendingMillis = 1000;
// How long an X server has to take the program's connection before it counts as hung.
constexpr int kDisplayAnswerMillis = 3000;
// How long after SIGINT or SIGTERM the program ends by itself when its quit has not come
// through (stuck in a request to an X server that no longer answers), in seconds.
constexpr unsigned kQuitGraceSeconds = 1;

// True when the renderer is OpenGL rasterised in software (llvmpipe, softpipe, swrast).
bool RendersOnCpu(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0) return false;
  if (std::strcmp(info.name, "software") == 0) return true;
  if (std::strncmp(info.name, "opengl", 6) != 0) return false;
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

// True when the machine has a graphics card to render with (a DRM render node).
bool HaveRenderNode() {
  glob_t found{};
  bool any = glob("/dev/dri/renderD*", 0, nullptr, &found) == 0 && found.gl_pathc > 0;
  globfree(&found);
  return any;
}

const char* Environment(const char* name) {
  const char* value = SDL_getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

// Lets SDL try only the desktops the environment names, in SDL's own order; left to itself
// it would fall back to drivers that draw into memory and show nothing. SDL_VIDEODRIVER,
// when set, decides instead. An X server that takes connections and never answers (stopped,
// hung) would have SDL wait for ever: it is left out.
bool ChooseVideoDriver(std::string& why_not) {
  const char* named = SDL_getenv("SDL_VIDEODRIVER");
  const char* display = Environment("DISPLAY");
  bool x11 = display != nullptr && (named == nullptr || SDL_strcasecmp(named, "x11") == 0);
  if (x11 && !DisplayAnswers(display, kDisplayAnswerMillis)) {
    why_not = std::string("the X display ") + display + " does not answer";
    if (named != nullptr) return false;
    x11 = false;
  }
  if (named != nullptr) return true;
  bool wayland = Environment("WAYLAND_DISPLAY") != nullptr;
  if (!x11 && !wayland) {
    if (why_not.empty()) why_not = kNoDisplayNamed;
    return false;
  }
  SDL_SetHint(SDL_HINT_VIDEODRIVER, x11 && wayland ? "x11,wayland" : x11 ? "x11" : "wayland");
  return true;
}

// SDL's reason for what just failed; where SDL gives none, what failed and the variables of
// the environment that shape SDL's window.
std::string SdlReason(const char* what) {
  const char* error = SDL_GetError();
  if (error != nullptr && *error != '\0') return error;
  std::string why = std::string("SDL could not ") + what + " and gave no reason";
  std::string set;
  for (const char* name : {"SDL_VIDEO_X11_WINDOW_VISUALID", "SDL_VIDEO_X11_VISUALID",
                           "SDL_VIDEO_EXTERNAL_CONTEXT", "SDL_FRAMEBUFFER_ACCELERATION"})
    if (const char* value = Environment(name))
      set += std::string(set.empty() ? "" : ", ") + name + "=" + value;
  return set.empty() ? why : why + " (the environment sets " + set + ")";
}

// A name SDL_RENDER_DRIVER gives that is one of SDL's renderers; none for an empty or
// unknown one, for which SDL would try its renderers in turn.
std::optional<std::string_view> NamedRenderer() {
  const char* named = Environment("SDL_RENDER_DRIVER");
  if (named == nullptr) return std::nullopt;
  for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
    SDL_RendererInfo info;
    if (SDL_GetRenderDriverInfo(i, &info) == 0 && SDL_strcasecmp(info.name, named) == 0)
      return std::string_view(info.name);
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------------------
// Quitting by signal
// ---------------------------------------------------------------------------------------

// SDL's handlers for SIGINT and SIGTERM only queue a quit event, which a program stuck in a
// request to an X server that stopped answering never reads: after them, the program is
// given a moment to quit as usual and then ends by itself, with the status a quit gives (a
// break's).
constexpr int kQuitSignals[] = {SIGINT, SIGTERM};
struct sigaction sdl_quit_handlers[std::size(kQuitSignals)];
bool quit_handlers_wrapped = false;

void OnQuitLate(int) { _exit(kExitBreak); }

void OnQuitSignal(int signal_number) {
  for (std::size_t i = 0; i < std::size(kQuitSignals); ++i)
    if (kQuitSignals[i] == signal_number) sdl_quit_handlers[i].sa_handler(signal_number);
  alarm(kQuitGraceSeconds);
}

// Called after SDL_Init has put in its handlers (it leaves alone a signal ignored before).
void BoundQuitSignals() {
  struct sigaction late {};
  late.sa_handler = OnQuitLate;
  sigemptyset(&late.sa_mask);
  sigaction(SIGALRM, &late, nullptr);
  for (std::size_t i = 0; i < std::size(kQuitSignals); ++i) {
    struct sigaction& sdl = sdl_quit_handlers[i];
    sigaction(kQuitSignals[i], nullptr, &sdl);
    if ((sdl.sa_flags & SA_SIGINFO) != 0 || sdl.sa_handler == SIG_DFL || sdl.sa_handler == SIG_IGN)
      continue;
    struct sigaction ours = sdl;
    ours.sa_handler = OnQuitSignal;
    sigaction(kQuitSignals[i], &ours, nullptr);
  }
  quit_handlers_wrapped = true;
}

// Called before SDL_Quit, which takes out only handlers of its own.
void UnboundQuitSignals() {
  if (!quit_handlers_wrapped) return;
  for (std::size_t i = 0; i < std::size(kQuitSignals); ++i) {
    struct sigaction now {};
    sigaction(kQuitSignals[i], nullptr, &now);
    if ((now.sa_flags & SA_SIGINFO) == 0 && now.sa_handler == OnQuitSignal)
      sigaction(kQuitSignals[i], &sdl_quit_handlers[i], nullptr);
  }
  quit_handlers_wrapped = false;
}

// Why SDL's video could not start, in the words of the displays that were tried.
std::string WhyNoVideo() {
  if (SDL_getenv("SDL_VIDEODRIVER") != nullptr) return SDL_GetError();
  const char* x = Environment("DISPLAY");
  const char* wayland = Environment("WAYLAND_DISPLAY");
  std::string why;
  if (x != nullptr) why = std::string("cannot open the X display ") + x;
  if (wayland != nullptr)
    why += (why.empty() ? "cannot open the Wayland display " : " nor the Wayland display ") +
           std::string(wayland);
  return why;
}

// How the program ends when another program destroyed the window.
ProgramExit Gone() { return {kExitFailure, false, "the window was destroyed by another program"}; }

// SDL's video drivers that show nothing to a person: they draw into memory, and read no
// keyboard either.
bool ShowsNoWindow(std::string_view driver) {
  return driver == "dummy" || driver == "offscreen" || driver == "evdev";
}

// ---------------------------------------------------------------------------------------
// The host
// ---------------------------------------------------------------------------------------

class WindowHost final : public Host {
 public:
  explicit WindowHost(const ShowOptions& show)
      : start_(std::chrono::steady_clock::now()), show_(show), keys_(show.held_keys) {}
  ~WindowHost() override { Close(); }

  // Opens SDL's video, the window and the way to its pixels; false with the reason when it
  // cannot.
  bool Open(std::string& why_not);

  void Show(const Screen& screen) override;
  void Wait(Keyboard& keyboard, std::optional<Millis> deadline) override;
  Millis Now() override;
  void Finish(const ProgramExit&) override;

 private:
  // Makes the renderer that draws with a graphics card; false where there is none, and the
  // window's own pixels are drawn into instead (no GL driver loaded).
  bool OpenRenderer();
  // The window as X has it, once SDL's window is final.
  void WatchTheWindow();
  // Called when X says the window is gone: one SDL made anew is followed, else another
  // program destroyed it.
  void WindowGone();
  // The pixels to draw into for an output of the window's current size.
  Canvas TakeCanvas();
  // Brings the window up to date: scales the parts of the picture in `changed` (all of it
  // when the window's size or the mode changed) and sends them; with resend, sends the whole
  // window.
  void Refresh(const std::vector<Rect>& changed, bool resend = false);
  void Send(const std::vector<Rect>& parts, const Canvas& canvas);
  // Where the picture of the current mode goes in an output of `shown` pixels.
  Rect PictureArea(SDL_Point shown) const;
  // The window's title: the name, and unless the person asked for quiet, the keys of the
  // mode and the layout of a game pad connected.
  void ShowTitle();
  void Handle(const SDL_Event& event, Keyboard& keyboard);
  // SDL's filter of the events it queues: X's events as they come (SDL_SYSWMEVENT) are
  // kept only where they say something of the window. Every event SDL queues while the
  // host sleeps has SDL send itself a message through X to wake the wait; that message
  // comes back as an X event of its own, and queued it would have SDL send the next: a
  // storm of wakes after each key, for as long as the message's way through X is slower
  // than the host's way back to sleep.
  static int KeepEvent(void* host, SDL_Event* event);
  // Carries out what the key translation made of the events.
  void Apply(const std::vector<KeyAction>& actions, Keyboard& keyboard);
  void ToggleFullscreen();
  // Without a window manager: the window made to cover the whole screen, or put back.
  void CoverScreen(bool cover);
  void Close();
  // The picture's size in the current mode.
  int PictureWidth() const { return mode_ == Mode::kText ? kTextPixelWidth : kGraphWidth; }
  int PictureHeight() const { return mode_ == Mode::kText ? kTextPixelHeight : kGraphHeight; }

  std::chrono::steady_clock::time_point start_;
  ShowOptions show_;
  std::string title_;  // the window's title as last set
  SDL_Window* window_ = nullptr;
  bool sdl_up_ = false;
  std::optional<XWindow> x_;  // the window's X side, under X11
  bool gone_ = false;         // another program destroyed the window

  // With a graphics card: a renderer, its texture of the window's size and our pixels of it.
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  // Our pixels of the output, where they cannot be drawn straight into the window's: for the
  // renderer's texture, or a window of another pixel format than 0xRRGGBB.
  std::vector<std::uint32_t> own_pixels_;
  bool convert_ = false;
  SDL_Point texture_size_{0, 0};

  // The output as last drawn: its pixels, the size shown and where the picture sits in it.
  Canvas drawn_canvas_;
  SDL_Point drawn_size_{0, 0};
  Rect fit_;
  bool canvas_stale_ = true;  // the output's pixels must all be drawn again
  // The size X last reported for the window, which SDL's idea of it may lag behind.
  std::optional<SDL_Point> x_size_;

  bool toggle_pending_ = false;
  Millis toggle_time_ = 0;
  bool covering_ = false;  // made to cover the screen without a window manager
  SDL_Rect uncovered_{};   // where the window was before

  Mode mode_ = Mode::kText;
  TextScreen text_;  // the text screen last shown, for redrawing its cursor
  bool cursor_on_ = true;
  // The picture of the current mode as it is in the window.
  std::vector<std::uint32_t> picture_ =
      std::vector<std::uint32_t>(kTextPixelWidth * kTextPixelHeight);
  KeyTranslator keys_;
  Pads pads_;
};

bool WindowHost::Open(std::string& why_not) {
  // Video, and the game pads with SDL's joystick events off: with them on, or a sensor
  // subsystem, the event wait would poll. SDL's signal handlers stay: SIGINT and SIGTERM
  // arrive as a quit event and end the program as closing the window does, within a
  // bounded time also when X hangs.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  if (!ChooseVideoDriver(why_not)) return false;
  WatchXErrors();
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    why_not = WhyNoVideo();
    return false;
  }
  sdl_up_ = true;
  BoundQuitSignals();
  pads_.Open();
  if (const char* driver = SDL_GetCurrentVideoDriver();
      driver != nullptr && ShowsNoWindow(driver)) {
    why_not = std::string("SDL's video driver '") + driver + "' shows no window";
    return false;
  }
  SDL_Rect usable{0, 0, kGraphWidth, kGraphHeight};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
  int scale = picture::FirstWindowScale(usable.w, usable.h);
  SDL_ClearError();  // SDL keeps its last error, which may be one it got over
  window_ = SDL_CreateWindow("wormfield", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             kGraphWidth * std::max(scale, 1), kGraphHeight * std::max(scale, 1),
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
  if (window_ == nullptr) {
    why_not = SdlReason("make the window");
    return false;
  }
  x_ = XWindowOf(window_);
  if (x_) EndOnLostDisplay();
  SDL_ClearError();
  if (!OpenRenderer() && SDL_GetWindowSurface(window_) == nullptr) {
    why_not = SdlReason("give the window's pixels");
    return false;
  }
  WatchTheWindow();
  SDL_EventState(SDL_SYSWMEVENT, x_ ? SDL_ENABLE : SDL_DISABLE);
  SDL_SetEventFilter(KeepEvent, this);
  SDL_StartTextInput();
  // A desktop too small for the window with its frame gets the picture on the whole screen.
  if (scale == 0) {
    if (x_ && !WindowManagerDoesFullscreen(*x_)) {
      CoverScreen(true);
    } else {
      SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
  }
  // The PC starts in text mode: blank, the cursor at the top left.
  ShowTitle();
  SDL_ShowWindow(window_);
  picture::DrawText(text_, cursor_on_, picture_.data());
  Refresh({});
  return true;
}

bool WindowHost::OpenRenderer() {
  // A renderer on the CPU (OpenGL in software, as under a virtual X server) costs far more
  // memory and time than drawing into the window's own pixels, and loading a GL driver
  // alone takes tens of megabytes: it is used only where a graphics card renders, or when
  // SDL_RENDER_DRIVER names one of SDL's renderers; without a card, only SDL's own software
  // renderer, which loads no GL.
  std::optional<std::string_view> named = NamedRenderer();
  bool asked = named.has_value();
  bool card = x_ ? ServerHasDirectRendering(*x_) : HaveRenderNode();
  // X has the window's own pixels in shared memory, whatever SDL_FRAMEBUFFER_ACCELERATION
  // says (a GL framebuffer would have SDL make the window anew); other desktops get them
  // from SDL through a renderer of its choice.
  if (x_) SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_OVERRIDE);
  if (!card && named != "software") return false;
  renderer_ = SDL_CreateRenderer(window_, -1, asked ? 0 : SDL_RENDERER_ACCELERATED);
  if (renderer_ != nullptr && !asked && RendersOnCpu(renderer_)) {
    SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
  }
  // An OpenGL renderer may have had SDL make the window anew.
  x_ = XWindowOf(window_);
  return renderer_ != nullptr;
}

void WindowHost::WatchTheWindow() {
  if (!x_) return;
  WatchWindow(x_->id);
  SetMinimumSize(*x_, kMinimumWidth, kMinimumHeight);
  x_size_ = WindowSize(*x_);
}

void WindowHost::WindowGone() {
  std::optional<XWindow> now = XWindowOf(window_);
  if (x_ && now && now->id != x_->id) {
    x_ = now;
    WatchTheWindow();
    canvas_stale_ = true;
    return;
  }
  gone_ = true;
}

void WindowHost::Close() {
  if (sdl_up_) SDL_SetEventFilter(nullptr, nullptr);
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  WatchWindow(0);
  pads_.Close();
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  UnboundQuitSignals();
  if (sdl_up_) SDL_Quit();
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  sdl_up_ = false;
}

void WindowHost::Finish(const ProgramExit&) { Close(); }

// ---------------------------------------------------------------------------------------
// Showing
// ---------------------------------------------------------------------------------------

void WindowHost::Show(const Screen& screen) {
  const bool same_mode = screen.mode == mode_;
  mode_ = screen.mode;
  picture_.resize(std::size_t(PictureWidth()) * std::size_t(PictureHeight()));
  // Only the damaged pixels are drawn again; another mode's picture is drawn whole.
  const Damage damage = same_mode ? screen.damage : Damage::Everything();
  std::vector<Rect> changed;
  if (mode_ == Mode::kGraphics) {
    changed = damage.Within(kGraphWidth, kGraphHeight);
    for (const Rect& part : changed)
      picture::DrawGraphicsPart(screen.graphics, part, picture_.data());
  } else {
    text_ = screen.text;
    const bool was_on = cursor_on_;
    cursor_on_ = picture::CursorOn(Now());
    std::vector<Rect> cells = damage.Within(kTextColumns, kTextRows);
    if (cursor_on_ != was_on)
      cells.push_back({text_.CursorColumn() - 1, text_.CursorRow() - 1, 1, 1});
    for (const Rect& part : cells) {
      picture::DrawCells(text_, part, cursor_on_, picture_.data());
      changed.push_back(picture::CellPixels(part));
    }
  }
  if (!same_mode) {
    canvas_stale_ = true;  // the other mode's picture, or nothing yet
    ShowTitle();
  }
  Refresh(changed);
}

Canvas WindowHost::TakeCanvas() {
  if (renderer_ == nullptr) {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr) return {};
    Uint32 format = surface->format->format;
    convert_ = format != SDL_PIXELFORMAT_RGB888 && format != SDL_PIXELFORMAT_ARGB8888;
    if (!convert_)
      return {static_cast<std::uint32_t*>(surface->pixels), surface->w, surface->h,
              surface->pitch / 4};
    std::size_t size = std::size_t(surface->w) * std::size_t(surface->h);
    if (own_pixels_.size() != size || surface->w != texture_size_.x) {
      own_pixels_.assign(size, 0);
      texture_size_ = {surface->w, surface->h};
      canvas_stale_ = true;
    }
    return {own_pixels_.data(), surface->w, surface->h, surface->w};
  }
  SDL_Point size{0, 0};
  SDL_GetRendererOutputSize(renderer_, &size.x, &size.y);
  if (texture_ == nullptr || size.x != texture_size_.x || size.y != texture_size_.y) {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 std::max(size.x, 1), std::max(size.y, 1));
    if (texture_ == nullptr) return {};
    texture_size_ = size;
    own_pixels_.assign(std::size_t(std::max(size.x, 1)) * std::size_t(std::max(size.y, 1)), 0);
    canvas_stale_ = true;
  }
  return {own_pixels_.data(), size.x, size.y, size.x};
}

void WindowHost::Refresh(const std::vector<Rect>& changed, bool resend) {
  if (window_ == nullptr || gone_) return;
  Canvas canvas = TakeCanvas();
  if (canvas.pixels == nullptr) return;
  // The picture fits the part of the output the window really shows: SDL may still hold a
  // size the window was asked for and did not get.
  SDL_Point shown{canvas.width, canvas.height};
  if (x_size_) shown = {std::min(shown.x, x_size_->x), std::min(shown.y, x_size_->y)};
  std::vector<Rect> rects;
  // SDL makes the window's pixels anew when it takes the window's size to have changed.
  if (canvas.pixels != drawn_canvas_.pixels || canvas.width != drawn_canvas_.width ||
      canvas.height != drawn_canvas_.height)
    canvas_stale_ = true;
  drawn_canvas_ = canvas;
  if (canvas_stale_ || shown.x != drawn_size_.x || shown.y != drawn_size_.y) {
    for (int y = 0; y < canvas.height; ++y)
      std::fill_n(canvas.pixels + std::ptrdiff_t{y} * canvas.pitch, canvas.width, 0xFF000000u);
    fit_ = PictureArea(shown);
    picture::ScalePicture(picture_.data(), PictureWidth(), PictureHeight(), canvas, fit_, fit_);
    // The keys explained in the room left of the picture, where there is enough.
    if (show_.help) picture::DrawHelp(canvas, {0, fit_.y, fit_.x, fit_.h}, LongKeyHelp(mode_));
    drawn_size_ = shown;
    canvas_stale_ = false;
    resend = true;
  } else {
    for (const Rect& part : changed) {
      Rect r = picture::ScaledRect(part, PictureWidth(), PictureHeight(), fit_);
      picture::ScalePicture(picture_.data(), PictureWidth(), PictureHeight(), canvas, fit_, r);
      if (!r.Empty()) rects.push_back(r);
    }
  }
  if (resend) rects = {{0, 0, canvas.width, canvas.height}};
  if (!rects.empty()) Send(rects, canvas);
  if (WatchedWindowGone()) WindowGone();
}

Rect WindowHost::PictureArea(SDL_Point shown) const {
  if (show_.scale == Scale::kFit) return picture::FitPicture(shown.x, shown.y);
  return mode_ == Mode::kText ? picture::WholeText(shown.x, shown.y)
                              : picture::WholePicture(shown.x, shown.y);
}

void WindowHost::ShowTitle() {
  std::string title = "wormfield";
  if (show_.help) {
    title += " - ";
    title += ShortKeyHelp(mode_);
    if (pads_.Connected()) title += std::string(" - ") + kPadLayout;
  }
  if (title == title_) return;
  title_ = title;
  SDL_SetWindowTitle(window_, title_.c_str());
}

void WindowHost::Send(const std::vector<Rect>& parts, const Canvas& canvas) {
  std::vector<SDL_Rect> rects;
  for (const Rect& r : parts) rects.push_back({r.x, r.y, r.w, r.h});
  if (renderer_ == nullptr) {
    if (convert_) {
      SDL_Surface* surface = SDL_GetWindowSurface(window_);
      for (const SDL_Rect& r : rects)
        SDL_ConvertPixels(r.w, r.h, SDL_PIXELFORMAT_ARGB8888,
                          canvas.pixels + std::ptrdiff_t{r.y} * canvas.pitch + r.x,
                          canvas.pitch * 4, surface->format->format,
                          static_cast<std::uint8_t*>(surface->pixels) + r.y * surface->pitch +
                              r.x * surface->format->BytesPerPixel,
                          surface->pitch);
    }
    SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
    return;
  }
  for (const SDL_Rect& r : rects)
    SDL_UpdateTexture(texture_, &r, canvas.pixels + std::ptrdiff_t{r.y} * canvas.pitch + r.x,
                      canvas.pitch * 4);
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
}

// ---------------------------------------------------------------------------------------
// Waiting and input
// ---------------------------------------------------------------------------------------

void WindowHost::Wait(Keyboard& keyboard, std::optional<Millis> deadline) {
  if (gone_) throw Gone();
  Millis now = Now();
  Millis wake = deadline ? *deadline : -1;
  if (mode_ == Mode::kText) {
    Millis blink = picture::NextCursorChange(now);
    if (wake < 0 || blink < wake) wake = blink;
  }
  if (auto pad = pads_.Deadline(now); pad && (wake < 0 || *pad < wake)) wake = *pad;
  const auto left = [this, wake] {
    if (wake < 0) return -1;
    return static_cast<int>(std::clamp<Millis>(wake - Now(), 0, std::numeric_limits<int>::max()));
  };
  SDL_Event event;
  bool any = false;
  if (x_) {
    // Under X the host sleeps on the connection itself, as long as what comes brings no
    // event of SDL's: SDL's own wait takes in its events several times over at every wake.
    while (!any) {
      if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_FALSE &&
          !WaitForX(*x_, PadsWakeDescriptor(), left()))
        break;
      while (SDL_PollEvent(&event) != 0) {
        Handle(event, keyboard);
        any = true;
      }
      if (wake >= 0 && Now() >= wake) break;
    }
  } else if (wake < 0 ? SDL_WaitEvent(&event) : SDL_WaitEventTimeout(&event, left())) {
    Handle(event, keyboard);
    while (SDL_PollEvent(&event) != 0) Handle(event, keyboard);
    any = true;
  }
  if (any) Apply(keys_.Flush(), keyboard);
  // With a pad connected, its layout is in the title.
  if (pads_.Update(Now(), keyboard)) ShowTitle();
  if (mode_ == Mode::kText && picture::CursorOn(Now()) != cursor_on_) {
    // Only the cursor's two lines change.
    cursor_on_ = !cursor_on_;
    int column = text_.CursorColumn(), row = text_.CursorRow();
    picture::DrawCell(text_, column, row, cursor_on_, picture_.data());
    Refresh({picture::CursorPixels(column, row)});
  }
  if (WatchedWindowGone()) WindowGone();
  if (gone_) throw Gone();
}

int WindowHost::KeepEvent(void* host, SDL_Event* event) {
  // Called on the thread that pushes the event: X's are pushed by the host's own thread,
  // while it waits, the pads' wakes by their watch.
  if (event->type != SDL_SYSWMEVENT) return 1;
  const auto* self = static_cast<const WindowHost*>(host);
  return self->x_ && event->syswm.msg != nullptr &&
         ReadXEvent(*event->syswm.msg, *self->x_).kind != XNotice::Kind::kNone;
}

void WindowHost::Handle(const SDL_Event& event, Keyboard& keyboard) {
  switch (event.type) {
    case SDL_QUIT:
      // The window closed, or SIGINT/SIGTERM: the program ends at once.
      throw ProgramExit{kExitBreak, false, {}};
    case SDL_DROPFILE:
    case SDL_DROPTEXT:
      // What was dropped on the window is not the PC's; its name is the program's to free.
      SDL_free(event.drop.file);
      return;
    case SDL_TEXTEDITING_EXT:
      SDL_free(event.editExt.text);
      return;
    case SDL_SYSWMEVENT:
      if (x_ && event.syswm.msg != nullptr) {
        XNotice notice = ReadXEvent(*event.syswm.msg, *x_);
        if (notice.kind == XNotice::Kind::kDestroyed) {
          WindowGone();
        } else if (notice.kind == XNotice::Kind::kResized) {
          if (x_size_ && (x_size_->x != notice.width || x_size_->y != notice.height))
            toggle_pending_ = false;
          x_size_ = SDL_Point{notice.width, notice.height};
        }
      }
      return;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          // SDL has made the window's pixels anew, perhaps at the same place and size as
          // before a size change that came and went.
          toggle_pending_ = false;
          canvas_stale_ = true;
          Refresh({});
          break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
          Refresh({}, /*resend=*/true);
          break;
        default:
          break;
      }
      return;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      if (texture_ != nullptr) SDL_DestroyTexture(texture_);
      texture_ = nullptr;
      canvas_stale_ = true;
      Refresh({});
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
      case KeyAction::Kind::kToggleFullscreen:
        ToggleFullscreen();
        break;
    }
  }
}

void WindowHost::ToggleFullscreen() {
  // A toggle while the last one has not changed the window yet is one press too many: a
  // burst of them would have the window change size for as long as they last.
  if (toggle_pending_ && Now() - toggle_time_ < kTogglePendingMillis) return;
  toggle_pending_ = true;
  toggle_time_ = Now();
  if (x_ && !WindowManagerDoesFullscreen(*x_)) {
    CoverScreen(!covering_);
    return;
  }
  bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  Refresh({});
}

void WindowHost::CoverScreen(bool cover) {
  // With no window manager the program places its own window, and nothing else gives it
  // the keyboard again if it is lost on the way.
  int display = std::max(SDL_GetWindowDisplayIndex(window_), 0);
  SDL_Rect target = uncovered_;
  if (cover) {
    SDL_GetWindowPosition(window_, &uncovered_.x, &uncovered_.y);
    SDL_GetWindowSize(window_, &uncovered_.w, &uncovered_.h);
    if (SDL_GetDisplayBounds(display, &target) != 0) return;
  }
  covering_ = cover;
  SDL_SetWindowPosition(window_, target.x, target.y);
  SDL_SetWindowSize(window_, target.w, target.h);
  if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN) != 0) SDL_SetWindowInputFocus(window_);
}

// ---------------------------------------------------------------------------------------
// Time
// ---------------------------------------------------------------------------------------

Millis WindowHost::Now() {
  auto since_start = std::chrono::steady_clock::now() - start_;
  return std::chrono::duration_cast<std::chrono::milliseconds>(since_start).count();
}

}  // namespace
}  // namespace window

std::unique_ptr<Host> OpenWindowHost(std::string& why_not, const ShowOptions& show) {
  auto host = std::make_unique<window::WindowHost>(show);
  if (!host->Open(why_not)) return nullptr;
  return host;
}

}  // namespace pc
