// The terminal host: the virtual PC in the terminal it runs in. The text screen is
// terminal text, the graphics screen half-block cells (or images), written by our own
// output in the locale's charset on terminfo's strings; its keys are read and decoded here
// too; the terminal is given back on every way out.
#include "platform/terminal/terminal_host.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/key_help.h"
#include "platform/terminal/charset.h"
#include "platform/terminal/colours.h"
#include "platform/terminal/frame.h"
#include "platform/terminal/half_blocks.h"
#include "platform/terminal/key_input.h"
#include "platform/terminal/output.h"
#include "platform/terminal/pixels.h"
#include "platform/terminal/probe.h"
#include "platform/terminal/signals.h"
#include "platform/terminal/terminal_type.h"
#include "platform/terminal/write_all.h"

namespace pc {

namespace {

using term::Frame;

// ---------------------------------------------------------------------------------------
// Setting up

// Takes the user's locale, whose charset the terminal writes in. A UTF-8 locale that is
// named but not installed gives C.UTF-8's characters, rather than ASCII's.
void UseLocale() {
  if (std::setlocale(LC_ALL, "") != nullptr) return;
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* name = std::getenv(variable);
    if (name == nullptr || *name == '\0') continue;
    std::string lower(name);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos)
      std::setlocale(LC_CTYPE, "C.UTF-8");
    return;
  }
}

// The bytes that take the screen: the alternate screen, the keypad in its application mode
// (its keys send sequences of their own) and all eight bits of the Meta key, where the
// terminal has them.
std::string EnterBytes() {
  std::string bytes;
  for (const char* name : {"smcup", "smkx", "smm"}) bytes += term::TerminalString(name);
  return bytes;
}

// The bytes that give the screen back: normal attributes, the cursor shown, the keypad
// in its normal mode and the normal screen, from terminfo without its padding marks.
std::string RestoreBytes() {
  std::string bytes;
  for (const char* name : {"sgr0", "cnorm", "rmkx", "rmcup"}) bytes += term::TerminalString(name);
  return bytes;
}

// The kitty keyboard protocol's mode that sends Esc, and keys with Ctrl and Alt, as
// sequences of their own: pushed on the terminal's stack of modes for its screen, and popped.
constexpr std::string_view kPushKeyboard = "\x1b[>1u";
// The same with every key as a sequence, its shifted key named, and its repeats and
// releases marked as such, for held keys that count once.
constexpr std::string_view kPushKeyboardEvents = "\x1b[>15u";
constexpr std::string_view kPopKeyboard = "\x1b[<u";
// Synchronized output: the terminal shows what comes between the marks at once, at the end.
constexpr std::string_view kBeginFrame = "\x1b[?2026h";
constexpr std::string_view kEndFrame = "\x1b[?2026l";

// The settings the program runs the terminal in, made from the user's: every byte as it is
// typed, at once and unechoed.
termios RawSettings(termios settings) {
  // Enter arrives as CR (13), all eight bits of every byte, no flow control (Ctrl-S and
  // Ctrl-Q are keys).
  settings.c_iflag &=
      ~static_cast<tcflag_t>(BRKINT | ICRNL | INLCR | IGNCR | ISTRIP | IXON | IXOFF | PARMRK);
  settings.c_oflag &= ~static_cast<tcflag_t>(ONLCR | OCRNL);  // what is written is sent as it is
  // No line editing and no echo; Ctrl-C, Ctrl-Z and Ctrl-\ arrive as bytes.
  settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
  settings.c_cc[VMIN] = 1;  // a read returns as soon as one byte has come
  settings.c_cc[VTIME] = 0;
  return settings;
}

// ---------------------------------------------------------------------------------------
// The terminal's size

// The most cells composed: the finest picture (one pixel a half cell) and the text screen
// fit. A larger terminal shows them within its top-left part.
constexpr int kMaxColumns = kGraphWidth;
constexpr int kMaxRows = kGraphHeight / 2;

// The terminal's window as the kernel has it: its cells and, where known, its pixels;
// nullopt when it cannot be read.
std::optional<winsize> WindowSize() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return std::nullopt;
  return size;
}

// The terminal's size in cells as it reports it; nullopt when it reports none. The
// environment's COLUMNS and LINES are not asked: they are often left over from another
// terminal.
std::optional<std::pair<int, int>> CellsOf(const std::optional<winsize>& size) {
  if (!size || size->ws_row == 0 || size->ws_col == 0) return std::nullopt;
  return std::pair<int, int>{size->ws_col, size->ws_row};
}
std::optional<std::pair<int, int>> TerminalSize() { return CellsOf(WindowSize()); }

// The size composed for a terminal of the given size.
std::pair<int, int> Clamped(std::pair<int, int> size) {
  return {std::min(size.first, kMaxColumns), std::min(size.second, kMaxRows)};
}

// ---------------------------------------------------------------------------------------
// The terminal taken and given back

// What the program takes of the terminal: the signal handlers, its settings and its screen,
// and the settings to put back. All of it is given back once, when asked or when this goes.
class TakenTerminal {
 public:
  explicit TakenTerminal(const termios& saved) : saved_(saved) {}
  TakenTerminal(TakenTerminal&& other) noexcept
      : saved_(other.saved_),
        described_(std::exchange(other.described_, false)),
        active_(std::exchange(other.active_, false)),
        depth_(other.depth_),
        described_size_(other.described_size_),
        keyboard_(std::move(other.keyboard_)),
        keyboard_pushed_(other.keyboard_pushed_) {}
  TakenTerminal& operator=(TakenTerminal&&) = delete;
  ~TakenTerminal() { GiveBack(); }

  // Takes the terminal of the given type. False, with the reason, when it cannot be used;
  // nothing is sent then, and what was taken until then is given back with the rest.
  bool Take(const std::string& type, std::string& why_not);
  // Puts the program's settings and screen in force: when taken, and again after a stop.
  void Enter();
  // Gives the normal screen and the user's settings back, the cursor on the bottom row
  // where the shell goes on, for a while (a suspend) or for good.
  void Leave();
  void GiveBack();
  // Has the terminal tell Esc apart by the kitty keyboard protocol, now and after each stop,
  // and with `events` mark its keys' repeats and releases.
  void UseKeyboardProtocol(bool events) {
    keyboard_ = events ? kPushKeyboardEvents : kPushKeyboard;
    keyboard_pushed_ = true;
    term::WriteAll(STDOUT_FILENO, keyboard_);
  }
  // The bytes that give the screen back, the keyboard's mode popped first (each screen has a
  // stack of its own).
  std::string GiveBackBytes() const {
    return (keyboard_pushed_ ? std::string(kPopKeyboard) : std::string()) + RestoreBytes();
  }
  term::ColourDepth depth() const { return depth_; }  // the colours the terminal takes
  // The size composed for a terminal that reports this size, or none: then the size its
  // description gives, else 80x24.
  std::pair<int, int> ComposedSize(std::optional<std::pair<int, int>> reported) const {
    return Clamped(reported.value_or(described_size_));
  }

 private:
  termios saved_;
  bool described_ = false;  // the terminal's description is loaded
  bool active_ = false;     // the signal handlers and the settings are to be given back
  term::ColourDepth depth_ = term::ColourDepth::kNone;
  std::pair<int, int> described_size_{80, 24};
  std::string keyboard_;  // what pushes the kitty keyboard mode used; empty: none
  // The mode is on the terminal's stack now: a stop we did not make (SIGSTOP) leaves it
  // there, and it is pushed again only after it was popped.
  bool keyboard_pushed_ = false;
};

bool TakenTerminal::Take(const std::string& type, std::string& why_not) {
  // The handlers first, and the type: one that cannot be used is refused before anything
  // is sent or changed.
  if (!term::InstallSignalHandlers(STDOUT_FILENO, saved_)) {
    why_not = std::string("cannot make a pipe: ") + std::strerror(errno);
    return false;
  }
  const term::TypeDescription description = term::DescribeType(type, STDOUT_FILENO);
  why_not = description.why_unusable;
  if (!why_not.empty()) {
    term::RemoveSignalHandlers();
    return false;
  }
  described_ = true;
  if (description.width > 0 && description.height > 0)
    described_size_ = {description.width, description.height};
  active_ = true;
  term::SetRestoreBytes(RestoreBytes());
  // Without colours the picture goes by brightness; colours are written by our output,
  // in 24 bits where the environment says the terminal takes them.
  depth_ = term::DepthFor(term::TerminfoNumber("colors"), std::getenv("COLORTERM"));
  Enter();
  return true;
}

void TakenTerminal::Enter() {
  const termios raw = RawSettings(saved_);
  tcsetattr(STDOUT_FILENO, TCSADRAIN, &raw);
  // A terminal that cannot be written to shows with the first frame, which says so.
  const bool push = !keyboard_.empty() && !keyboard_pushed_;
  keyboard_pushed_ = !keyboard_.empty();
  term::WriteAll(STDOUT_FILENO, EnterBytes() + (push ? keyboard_ : ""));
}

void TakenTerminal::Leave() {
  const int rows = TerminalSize().value_or(described_size_).second;
  term::WriteAll(STDOUT_FILENO,
                 term::WithParameters(term::TerminalString("cup"), rows - 1, 0) + GiveBackBytes());
  keyboard_pushed_ = false;
  tcsetattr(STDOUT_FILENO, TCSADRAIN, &saved_);
}

void TakenTerminal::GiveBack() {
  if (active_) {
    active_ = false;
    Leave();
    term::RemoveSignalHandlers();
  }
  if (described_) term::ForgetType();
  described_ = false;
}

// ---------------------------------------------------------------------------------------
// The host

class TerminalHost final : public Host {
 public:
  // The queries go out with the first picture; their answers may move the graphics screen
  // to images of the given choice.
  TerminalHost(TakenTerminal terminal, const term::Grid& grid,
               std::unique_ptr<term::PixelScreen> pixels, term::GraphicsChoice graphics,
               std::string queries, const ShowOptions& show)
      : terminal_(std::move(terminal)),
        show_(show),
        output_(term::ControlsOfTerminal(terminal_.depth()), charset_),
        pixels_(std::move(pixels)),
        graphics_choice_(graphics),
        queries_(std::move(queries)),
        graphics_view_(grid,
                       charset_.Has(term::kUpperHalf) ? term::CellShape::kHalfBlocks
                                                      : term::CellShape::kBlanks,
                       std::string(Note(Mode::kGraphics))) {
    keys_.DropRepeats(show_.held_keys == HeldKeys::kOnce);
    SetRestoreBytes();  // the images it may show taken off too
    start_ = std::chrono::steady_clock::now();
  }

  void Show(const Screen& screen) override {
    // Before the first picture, whose clearing takes off what a terminal may print of them.
    if (!queries_.empty()) {
      if (!Write(std::exchange(queries_, {}))) FailToDraw();
      awaiting_answers_ = true;
      keys_.ExpectReplies(true);
    }
    const FrameMarks marks(*this);
    // What the other mode left on the terminal is all drawn over.
    const Damage damage = shown_ && screen.mode == mode_ ? screen.damage : Damage::Everything();
    mode_ = screen.mode;
    text_ = screen.text;
    shown_ = true;
    if (mode_ == Mode::kGraphics) graphics_.CopyChanged(screen.graphics, damage);
    if (PaintPixels(false, damage)) return;
    if (mode_ == Mode::kGraphics) {
      ShowFrame(graphics_view_.Compose(graphics_, damage, columns(), rows()),
                &graphics_view_.Recomposed());
    } else {
      ShowText();
    }
  }

  void Wait(Keyboard& keyboard, std::optional<Millis> deadline) override;

  Millis Now() override {
    const auto now = std::chrono::steady_clock::now();
    auto running = now - start_ - paused_total_;
    if (paused_) running -= now - paused_since_;
    return std::chrono::duration_cast<std::chrono::milliseconds>(running).count();
  }

  ~TerminalHost() override { RemovePixels(); }

  void Finish(const ProgramExit& exit) override {
    RemovePixels();
    terminal_.GiveBack();
    // As on the PC, a Ctrl-Break leaves "^C" where the program stopped: here, the shell.
    if (exit.by_break) {
      std::fputs("^C\n", stdout);
      std::fflush(stdout);
    }
  }

 private:
  // Puts what is drawn in its lifetime between the marks of synchronized output, where the
  // terminal has it, so that no step is seen half drawn.
  class FrameMarks {
   public:
    explicit FrameMarks(TerminalHost& host) : host_(host) {
      if (host_.synchronized_) host_.Write(kBeginFrame);
    }
    ~FrameMarks() {
      if (host_.synchronized_) host_.Write(kEndFrame);
    }
    FrameMarks(const FrameMarks&) = delete;
    FrameMarks& operator=(const FrameMarks&) = delete;

   private:
    TerminalHost& host_;
  };

  // What an ending signal writes: the pictures taken off, a frame begun ended, the
  // terminal's modes and screen given back.
  void SetRestoreBytes() {
    term::SetRestoreBytes(term::RemoveAllBytes(pixels_.get()) +
                          (synchronized_ ? std::string(kEndFrame) : std::string()) +
                          terminal_.GiveBackBytes());
  }
  // The keys' help for the screen in the mode, for the rows the screen leaves free.
  std::string_view Note(Mode mode) const { return show_.help ? ShortKeyHelp(mode) : ""; }
  void ShowText();
  bool TakeInput(Keyboard& keyboard);
  // Reads the terminal's replies; once all have come, takes up what they offer.
  void TakeReplies();
  void TakeSignals();
  void Paint(bool full);
  // Shows the frame; `changed`, given for the composer's frames, holds every cell that may
  // differ from the composer's frame before.
  void ShowFrame(const Frame& frame, const std::vector<Rect>* changed = nullptr);
  // Draws the graphics screen as images where they fit, with what changed since the images
  // last drawn: the composer does not see it, and composes the surface anew when next used.
  bool PaintPixels(bool full, const Damage& damage);
  void RemovePixels();
  bool Write(std::string_view bytes) { return term::WriteToTerminal(STDOUT_FILENO, bytes); }
  int columns() const { return size_.first; }  // the size composed
  int rows() const { return size_.second; }
  void Resize();
  void Suspend();
  void PauseClock();
  void ResumeClock();
  // Ends the program with kExitFailure and why, for main to say.
  [[noreturn]] void Fail(std::string why);
  [[noreturn]] void FailToDraw();

  TakenTerminal terminal_;
  ShowOptions show_;
  term::KeyInput keys_{STDIN_FILENO, term::kEscapeDelayMs, term::EscapeKeysOfDescription()};
  term::Charset charset_;  // the locale's
  term::TerminalOutput output_;
  std::unique_ptr<term::PixelScreen> pixels_;  // the graphics screen as images; none: half-blocks
  term::GraphicsChoice graphics_choice_;
  std::string queries_;            // to go out before the first picture
  bool awaiting_answers_ = false;  // the queries went out and their last answer has not come
  bool synchronized_ = false;      // the terminal has synchronized output
  std::string replies_;            // the replies come so far

  // The screen last shown, kept to redraw it on resize and resume.
  bool shown_ = false;
  Mode mode_ = Mode::kText;
  TextScreen text_;
  Surface graphics_;
  term::GraphicsComposer graphics_view_;  // the graphics screen as terminal cells
  bool composer_shown_ = false;           // its last frame is what the terminal shows
  bool held_ = false;  // the terminal is too small for the screen: the game waits
  // The terminal's size as it reports it, which the request for a larger one says; none:
  // the size composed.
  std::optional<std::pair<int, int>> reported_ = TerminalSize();
  std::pair<int, int> size_ = terminal_.ComposedSize(reported_);  // composed

  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::duration paused_total_{};
  std::chrono::steady_clock::time_point paused_since_;
  bool paused_ = false;
};

// ---------------------------------------------------------------------------------------
// Waiting

// Signals and input are taken when the poll says they have come: a wait in which nothing
// comes costs the one poll.
void TerminalHost::Wait(Keyboard& keyboard, std::optional<Millis> deadline) {
  for (;;) {
    // A Ctrl-Break must be able to end a held game: the clock runs again for it.
    const bool hold = held_ && !keyboard.BreakPending();
    if (!hold) ResumeClock();
    int timeout = -1;
    if (!hold && deadline)
      timeout = static_cast<int>(std::clamp<Millis>(*deadline - Now(), 0, 60000));
    std::array<pollfd, 2> fds{{{STDIN_FILENO, POLLIN, 0}, {term::WakeFd(), POLLIN, 0}}};
    if (poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) return;
    if (fds[1].revents != 0) TakeSignals();
    if (fds[0].revents != 0 && TakeInput(keyboard)) return;
    // A hung-up terminal also reports input, which reads as nothing for ever: no key can
    // come any more, so the program ends rather than spin.
    if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0)
      Fail("the terminal's input has closed");
    if (!held_ && deadline && Now() >= *deadline) return;
  }
}

bool TerminalHost::TakeInput(Keyboard& keyboard) {
  using Kind = term::InputEvent::Kind;
  bool arrived = false;
  const std::vector<term::InputEvent> events = keys_.ReadAvailable();
  TakeReplies();
  for (const term::InputEvent& event : events) {
    switch (event.kind) {
      case Kind::kKey:
        if (!held_) keyboard.Press(event.key), arrived = true;  // unseen while held
        break;
      case Kind::kBreak:
        keyboard.Break();
        arrived = true;
        break;
      case Kind::kSuspend:
        Suspend();
        break;
    }
  }
  return arrived;
}

void TerminalHost::TakeReplies() {
  std::string replies = keys_.TakeReplies();
  if (!awaiting_answers_ || replies.empty()) return;
  replies_ += replies;
  term::TerminalAnswers answers;
  if (term::ReadAnswers(replies_, answers) == 0) return;  // the device attributes are to come
  awaiting_answers_ = false;
  keys_.ExpectReplies(false);
  replies_.clear();
  synchronized_ = answers.synchronized;
  if (answers.kitty_keyboard) terminal_.UseKeyboardProtocol(show_.held_keys == HeldKeys::kOnce);
  const bool had_pixels = pixels_ != nullptr;
  if (!pixels_ && graphics_choice_ != term::GraphicsChoice::kBlocks) {
    if (const std::optional<winsize> size = WindowSize())
      pixels_ = term::PixelScreenFor(graphics_choice_, answers, size->ws_col, size->ws_row,
                                     size->ws_xpixel, size->ws_ypixel);
  }
  SetRestoreBytes();
  if (pixels_ && !had_pixels) Paint(true);  // the picture moves to images
}

void TerminalHost::TakeSignals() {
  const term::SignalFlags flags = term::TakeSignalFlags();
  if (flags.suspend) Suspend();
  if (flags.resume) {
    // Continued after a stop we did not make: whoever stopped us may have changed the
    // terminal's modes and screen.
    terminal_.Enter();
    Resize();
  } else if (flags.resize) {
    Resize();
  }
}

// ---------------------------------------------------------------------------------------
// Drawing

// The whole screen again, after the terminal was resized or handed back to us.
void TerminalHost::Paint(bool full) {
  if (!shown_) return;
  const FrameMarks marks(*this);
  if (full) output_.Forget();
  if (PaintPixels(full, Damage::Everything())) return;
  // After images the composer's last picture is old: it composes the surface anew.
  if (mode_ == Mode::kText) {
    ShowText();
  } else {
    ShowFrame(pixels_ ? graphics_view_.Compose(graphics_, Damage::Everything(), columns(), rows())
                      : graphics_view_.Relayout(columns(), rows()));
  }
}

void TerminalHost::ShowText() {
  Frame frame = term::ComposeText(text_, columns(), rows());
  term::AddNote(frame, kTextRows, Note(Mode::kText));
  ShowFrame(frame);
}

void TerminalHost::ShowFrame(const Frame& composed, const std::vector<Rect>* changed) {
  // A request for a larger terminal says the size the terminal has, not the one composed.
  std::optional<Frame> request;
  if (!composed.fits && reported_ && *reported_ != size_)
    request = term::TooSmallFrame(columns(), rows(), composed.need_columns, composed.need_rows,
                                  reported_);
  const Frame& frame = request ? *request : composed;
  if (request) changed = nullptr;
  held_ = !frame.fits;
  if (held_) PauseClock();
  // Only when the composer's frame before is what the terminal shows.
  const bool continues = changed != nullptr && composer_shown_;
  composer_shown_ = changed != nullptr;
  if (!Write(output_.Update(frame, continues ? changed : nullptr))) FailToDraw();
}

// A write that fails on a terminal that hung up meanwhile is the hangup's doing.
void TerminalHost::FailToDraw() {
  pollfd input{STDIN_FILENO, POLLIN, 0};
  if (poll(&input, 1, 0) > 0 && (input.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0)
    Fail("the terminal's input has closed");
  Fail("the screen cannot be drawn on the terminal");
}

// The graphics screen as images where they fit: the text cells blank, the picture over them.
// Returns false when cells are to show the screen; a picture shown is taken off first.
bool TerminalHost::PaintPixels(bool full, const Damage& damage) {
  if (!pixels_) return false;
  if (mode_ != Mode::kGraphics || !pixels_->Fit(columns(), rows())) {
    if (pixels_->Showing()) {
      RemovePixels();
      output_.Forget();
    }
    return false;
  }
  held_ = false;
  if (full || !pixels_->Showing()) {
    RemovePixels();
    output_.Forget();  // the frame of blanks clears the screen
  }
  Frame blanks(columns(), rows());
  term::AddNote(blanks, pixels_->Rows(), Note(Mode::kGraphics));
  ShowFrame(blanks);
  // A picture the terminal did not get whole is not shown: the program ends.
  if (!Write(pixels_->Draw(graphics_, damage))) FailToDraw();
  return true;
}

void TerminalHost::RemovePixels() {
  if (pixels_ && pixels_->Showing()) Write(pixels_->Remove());
}

// ---------------------------------------------------------------------------------------
// Resize, suspend, the clock and giving the terminal back

void TerminalHost::Resize() {
  const std::optional<winsize> window = WindowSize();
  reported_ = CellsOf(window);
  size_ = terminal_.ComposedSize(reported_);
  // The cell's pixels, which a new font changes.
  if (pixels_ && reported_ && window->ws_xpixel > 0 && window->ws_ypixel > 0)
    pixels_->SetCellSize(window->ws_xpixel / window->ws_col, window->ws_ypixel / window->ws_row);
  Paint(true);
}

void TerminalHost::Suspend() {
  const bool was_paused = paused_;
  PauseClock();
  RemovePixels();
  terminal_.Leave();
  term::StopAsSuspended();
  // Continued: take the terminal back, at whatever size it has now.
  term::TakeSignalFlags();
  terminal_.Enter();
  output_.Forget();
  Resize();
  if (!was_paused && !held_) ResumeClock();
}

void TerminalHost::PauseClock() {
  if (paused_) return;
  paused_ = true;
  paused_since_ = std::chrono::steady_clock::now();
}

void TerminalHost::ResumeClock() {
  if (!paused_) return;
  paused_ = false;
  paused_total_ += std::chrono::steady_clock::now() - paused_since_;
}

void TerminalHost::Fail(std::string why) { throw ProgramExit{kExitFailure, false, std::move(why)}; }

}  // namespace

// ---------------------------------------------------------------------------------------
// Opening

std::unique_ptr<Host> OpenTerminalHost(std::string& why_not, const term::Grid& grid,
                                       term::GraphicsChoice graphics, const ShowOptions& show) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    why_not = "standard input and output are not a terminal";
    return nullptr;
  }
  const char* type = std::getenv("TERM");
  if (type == nullptr || *type == '\0') {
    why_not = "TERM is not set";
    return nullptr;
  }
  UseLocale();
  termios saved{};
  if (tcgetattr(STDOUT_FILENO, &saved) != 0) {
    why_not = std::string("cannot read the terminal's settings: ") + std::strerror(errno);
    return nullptr;
  }

  TakenTerminal terminal(saved);
  if (!terminal.Take(type, why_not)) return nullptr;
  // The Linux console shows no images, answers nothing worth asking and would print the
  // kitty query as text; GNU screen takes any application command as its status line's text.
  const bool console = std::string_view(type) == "linux";
  if (console) graphics = term::GraphicsChoice::kBlocks;
  // A protocol forced shows its images at once where the kernel knows the pixels; otherwise
  // the terminal's answers choose, whenever they come.
  const winsize size = WindowSize().value_or(winsize{});
  std::unique_ptr<term::PixelScreen> pixels =
      term::PixelScreenFor(graphics, {}, size.ws_col, size.ws_row, size.ws_xpixel, size.ws_ypixel);
  std::string queries;
  if (!console) {
    const bool kernel_knows = size.ws_xpixel > 0 && size.ws_ypixel > 0;
    queries = term::Queries(graphics != term::GraphicsChoice::kBlocks,
                            std::getenv("STY") == nullptr, !kernel_knows);
  }
  return std::make_unique<TerminalHost>(std::move(terminal), grid, std::move(pixels), graphics,
                                        std::move(queries), show);
}

}  // namespace pc
