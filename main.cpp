// wormfield's entry point: reads the command line, picks the display, attaches the virtual
// PC to it and hands over to the game.
#include <fcntl.h>
#include <getopt.h>  // IWYU pragma: keep (getopt_long and its variables)
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "platform/host.h"
#include "platform/machine.h"
#include "platform/record/record.h"
#include "platform/record/recorded_host.h"
#include "platform/record/render_host.h"
#include "platform/terminal/terminal_host.h"
#include "platform/window/module.h"
#include "play/game_state.h"
#include "play/items.h"
#include "play/program.h"

namespace {

constexpr const char* kUsage =
    "usage: wormfield [--display=auto|window|terminal] [--graphics=auto|sixel|kitty|blocks]\n"
    "                 [--scale=fit|whole] [--held-keys=repeat|once] [--quiet]\n"
    "                 [--colour-blind]\n"
    "                 [--record=FILE [--force]] [--replay=FILE [--render=OUT.gif]]\n"
    "                 [--help] [--version]";

constexpr const char* kHelp =
    "\n"
    "A worm game of the 1990s on a virtual 640x480 VGA PC, with its menu in Hungarian.\n"
    "\n"
    "Keys:\n"
    "  arrow keys   start the worm running in that direction; another arrow turns it\n"
    "  any key      stops the worm (an arrow key starts it again); after the end of a\n"
    "               game, shows the menu; in the listing or the count, back to the menu\n"
    "  Esc          ends the game; in the menu, leaves the program\n"
    "  1, 2, 3      in the menu: the coordinate listing, the collected count, a new game\n"
    "  Ctrl-C       breaks off the program (exit status 255)\n"
    "  Ctrl-Z       in a terminal: suspends the program (fg resumes it)\n"
    "  Space        while a record is replayed: eight times its pace, and back\n"
    "\n"
    "Game pads (in the window, and in the page once its Game pads control is on;\n"
    "several at once, plugged in any time):\n"
    "  d-pad, left stick  the arrow keys; a held direction repeats as a held key does\n"
    "  A, Start           3: in the menu a new game, elsewhere any key (Start acts\n"
    "                     when let go)\n"
    "  B, Back            Esc (Back acts when let go)\n"
    "  X, Y               1, 2: in the menu the listing, the count\n"
    "  shoulder buttons   any key\n"
    "  Back+Start         held together for one second: Ctrl-Break\n"
    "\n"
    "Options (long ones may be shortened while they stay unambiguous; a value may follow\n"
    "as --display=terminal or as --display terminal):\n"
    "  --display=window    one SDL2 window (F11 or Alt+Enter: fullscreen)\n"
    "  --display=terminal  the terminal it runs in (80x24 or larger)\n"
    "  --display=auto      the window when a graphical display is there, else the\n"
    "                      terminal (the default)\n"
    "  --graphics=auto     in a terminal, the graphics screen as real pixels where the\n"
    "                      terminal says it shows images (kitty graphics or sixel), else\n"
    "                      in half-blocks (the default)\n"
    "  --graphics=sixel    as sixel images, --graphics=kitty as kitty graphics images,\n"
    "                      even where the terminal does not say it takes them\n"
    "  --graphics=blocks   always in half-blocks\n"
    "  --scale=fit         in the window, the picture as large as the screen allows,\n"
    "                      at any scale, sharp (the default)\n"
    "  --scale=whole       in the window, the picture at whole multiples only, black\n"
    "                      bars around it: every pixel exact\n"
    "  --quiet             no help with the keys beside the picture (in the window's\n"
    "                      title and spare room, in the terminal's spare rows)\n"
    "  --held-keys=repeat  a key held down repeats, filling the PC's 15-key buffer as\n"
    "                      a PC's key repeat did: a turn may come seconds late after\n"
    "                      a long press (the default)\n"
    "  --held-keys=once    a key held down counts once: in the window, and in a\n"
    "                      terminal that reports key events (kitty's keyboard\n"
    "                      protocol); other terminals cannot tell a repeat from a\n"
    "                      press, and their held keys still repeat\n"
    "  --colour-blind      the items in dark blue instead of red, which no form of\n"
    "                      colour blindness confuses with the green field (the game\n"
    "                      is the same, and so are its records)\n"
    "  --record=FILE       writes the run to FILE as it goes (the keys, the time of day\n"
    "                      at each new game), to replay it later; an existing FILE is\n"
    "                      kept unless --force is given too\n"
    "  --force             with --record or --render: overwrites an existing file\n"
    "  --replay=FILE       plays the record in FILE back at its pace, the player's keys\n"
    "                      ignored but Ctrl-C and Space; where it ends the player takes\n"
    "                      over (with --record, the new record holds both)\n"
    "  --render=OUT.gif    with --replay: no display; writes the replayed run, up to\n"
    "                      the record's end, as an animated GIF (kept if it exists,\n"
    "                      unless --force is given too)\n"
    "  -h, --help          this text\n"
    "  --version           the version\n"
    "\n"
    "Environment:\n"
    "  DISPLAY, WAYLAND_DISPLAY  where the window opens\n"
    "  TERM                      the terminal's type (its size is asked of the\n"
    "                            terminal; COLUMNS and LINES are not read)\n"
    "  LC_ALL, LC_CTYPE, LANG    the locale: the terminal is written in its charset\n"
    "  COLORTERM                 truecolor or 24bit: 24-bit colour in the terminal\n"
    "  SDL_GAMECONTROLLERCONFIG  game pad mappings beyond SDL's own database, for\n"
    "                            the window (SDL_GAMECONTROLLERCONFIG_FILE: a file\n"
    "                            of them)\n"
    "\n"
    "Exit status: 0 after Esc in the menu or a graphics error, 255 after Ctrl-C or a\n"
    "closed window, 1 when no display can be used or the display is lost (the\n"
    "terminal's input closed, the X display gone), 2 for a wrong argument or a record\n"
    "that cannot be read or written.\n";

// ---------------------------------------------------------------------------------------
// Messages

// The text with every byte that is not printable ASCII written as \xNN, so that what comes
// from the environment or the command line cannot act on the terminal the message shows in.
std::string Escaped(std::string_view text) {
  std::string shown;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      shown.push_back(c);
    } else {
      char code[5];
      std::snprintf(code, sizeof code, "\\x%02x", byte);
      shown += code;
    }
  }
  return shown;
}

// One line on stderr, "wormfield: " and the escaped message.
void Complain(std::string_view message) {
  std::fprintf(stderr, "wormfield: %s\n", Escaped(message).c_str());
}

// A wrong command line: the complaint and where to read more. Returns the exit status.
int WrongArgument(const std::string& message) {
  Complain(message + "; try 'wormfield --help'");
  return pc::kExitWrongArgument;
}

// Writes text to stdout and makes sure it arrived. Returns the exit status: success, or
// failure with a message when the write failed (a full disk, a closed pipe or descriptor).
int PrintOut(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    Complain(std::string("write error: ") + std::strerror(errno));
    return pc::kExitFailure;
  }
  return pc::kExitSuccess;
}

// ---------------------------------------------------------------------------------------
// The command line

enum class Display { kAuto, kWindow, kTerminal };

// The values an option takes and what each means.
template <typename Value>
struct Choice {
  const char* name;
  Value value;
};
constexpr Choice<Display> kDisplays[] = {
    {"auto", Display::kAuto}, {"window", Display::kWindow}, {"terminal", Display::kTerminal}};
using pc::term::GraphicsChoice;
constexpr Choice<GraphicsChoice> kGraphics[] = {{"auto", GraphicsChoice::kAuto},
                                                {"sixel", GraphicsChoice::kSixel},
                                                {"kitty", GraphicsChoice::kKitty},
                                                {"blocks", GraphicsChoice::kBlocks}};
constexpr Choice<pc::Scale> kScales[] = {{"fit", pc::Scale::kFit}, {"whole", pc::Scale::kWhole}};
constexpr Choice<pc::HeldKeys> kHeldKeys[] = {{"repeat", pc::HeldKeys::kRepeat},
                                              {"once", pc::HeldKeys::kOnce}};

enum OptionCode : int {
  kHelpOption = 'h',
  kVersionOption = 0x100,
  kDisplayOption,
  kGraphicsOption,
  kRecordOption,
  kForceOption,
  kReplayOption,
  kRenderOption,
  kScaleOption,
  kHeldKeysOption,
  kQuietOption,
  kColourBlindOption
};

constexpr option kOptions[] = {{"display", required_argument, nullptr, kDisplayOption},
                               {"graphics", required_argument, nullptr, kGraphicsOption},
                               {"record", required_argument, nullptr, kRecordOption},
                               {"force", no_argument, nullptr, kForceOption},
                               {"replay", required_argument, nullptr, kReplayOption},
                               {"render", required_argument, nullptr, kRenderOption},
                               {"scale", required_argument, nullptr, kScaleOption},
                               {"held-keys", required_argument, nullptr, kHeldKeysOption},
                               {"quiet", no_argument, nullptr, kQuietOption},
                               {"colour-blind", no_argument, nullptr, kColourBlindOption},
                               {"help", no_argument, nullptr, kHelpOption},
                               {"version", no_argument, nullptr, kVersionOption},
                               {nullptr, 0, nullptr, 0}};
// '+': options end at the first other word, which is refused, so the word getopt_long
// reads is always the one at optind; ':': a missing value is told from a wrong option.
constexpr const char* kShortOptions = "+:h";

// Sets `value` to the choice that `text` names, in full or by an unambiguous beginning.
// Returns the error when it names none, else an empty text.
template <typename Value, std::size_t N>
std::string Choose(const Choice<Value> (&choices)[N], std::string_view option_name,
                   std::string_view text, Value& value) {
  const Choice<Value>* found = nullptr;
  int matches = 0;
  for (const Choice<Value>& choice : choices) {
    const std::string_view name = choice.name;
    if (name == text) {
      value = choice.value;
      return {};
    }
    if (!text.empty() && name.starts_with(text)) found = &choice, ++matches;
  }
  if (matches == 1) {
    value = found->value;
    return {};
  }
  std::string names;
  for (const Choice<Value>& choice : choices)
    names += std::string(names.empty() ? "" : ", ") + "'" + choice.name + "'";
  return std::string(matches > 1 ? "ambiguous" : "invalid") + " argument '" + std::string(text) +
         "' for '--" + std::string(option_name) + "'; valid arguments are " + names;
}

// What getopt_long found wrong with the word it was reading, in getopt's own wording.
// `code` is what it returned ('?', or ':' for a missing value), `short_option` the option
// character it reports (for a long option, its code, or 0 when none matched).
std::string OptionError(std::string_view word, int code, int short_option) {
  if (!word.starts_with("--")) {
    const std::string option_char(1, static_cast<char>(short_option));
    if (code == ':') return "option requires an argument -- '" + option_char + "'";
    return "invalid option -- '" + option_char + "'";
  }
  const std::string_view given = word.substr(2, word.find('=') - 2);
  std::string possibilities;
  const char* name = nullptr;
  for (const option* o = kOptions; o->name != nullptr; ++o) {
    if (!std::string_view(o->name).starts_with(given)) continue;
    possibilities += std::string(" '--") + o->name + "'";
    if (name == nullptr || o->name == given) name = o->name;
  }
  if (code == ':') return std::string("option '--") + name + "' requires an argument";
  if (short_option != 0) return std::string("option '--") + name + "' doesn't allow an argument";
  if (name != nullptr)
    return "option '" + std::string(word) + "' is ambiguous; possibilities:" + possibilities;
  return "unrecognized option '" + std::string(word) + "'";
}

// ---------------------------------------------------------------------------------------
// Opening a display

// The playfield's cells, which the terminal's coarse pictures keep whole.
constexpr pc::term::Grid kFieldGrid{kCellSize, kFieldMin, kFieldMin};

// The host of the display asked for, or nullptr after saying why none can be used.
std::unique_ptr<pc::Host> OpenHost(Display display, GraphicsChoice graphics,
                                   const pc::ShowOptions& show) {
  std::string why_window;
  std::string why_terminal;
  bool no_module = false;
  if (display != Display::kTerminal) {
    if (auto host = pc::window::OpenWindowFromModule(why_window, show, no_module)) return host;
    if (display == Display::kWindow) {
      Complain("cannot open a window: " + why_window);
      return nullptr;
    }
    // A display is there but the window cannot be had: said before the terminal takes over.
    if (no_module) Complain("no window, the terminal instead: " + why_window);
  }
  if (auto host = pc::OpenTerminalHost(why_terminal, kFieldGrid, graphics, show)) return host;
  if (display == Display::kTerminal || no_module) {
    Complain("cannot use the terminal: " + why_terminal);
  } else {
    Complain("no display to play on: " + why_window + "; " + why_terminal);
  }
  return nullptr;
}

// Standard descriptors closed by whoever started the program are opened on /dev/null:
// otherwise the next descriptor opened (the X connection, the terminal's wake-up pipe) would
// take their number, and what is written to stderr would land inside it.
void OpenClosedStandardDescriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) close(opened);  // cannot happen: the lowest is free
  }
}

}  // namespace

int main(int argc, char** argv) {
  OpenClosedStandardDescriptors();
  Display display = Display::kAuto;
  GraphicsChoice graphics = GraphicsChoice::kAuto;
  pc::ShowOptions show;
  std::optional<std::string> record_path;
  std::optional<std::string> replay_path;
  std::optional<std::string> render_path;
  bool force = false;
  opterr = 0;  // the errors are written here, with what the user typed made harmless
  for (;;) {
    const int word = optind;
    const int code = getopt_long(argc, argv, kShortOptions, kOptions, nullptr);
    if (code == -1) break;
    std::string error;
    switch (code) {
      case kHelpOption:
        return PrintOut(std::string(kUsage) + "\n" + kHelp);
      case kVersionOption:
        return PrintOut(std::string("wormfield ") + WORMFIELD_VERSION + "\n");
      case kDisplayOption:
        error = Choose(kDisplays, "display", optarg, display);
        break;
      case kGraphicsOption:
        error = Choose(kGraphics, "graphics", optarg, graphics);
        break;
      case kScaleOption:
        error = Choose(kScales, "scale", optarg, show.scale);
        break;
      case kHeldKeysOption:
        error = Choose(kHeldKeys, "held-keys", optarg, show.held_keys);
        break;
      case kQuietOption:
        show.help = false;
        break;
      case kColourBlindOption:
        ItemColour = kColourBlindItem;
        break;
      case kRecordOption:
        record_path = optarg;
        break;
      case kForceOption:
        force = true;
        break;
      case kReplayOption:
        replay_path = optarg;
        break;
      case kRenderOption:
        render_path = optarg;
        break;
      default:
        error = OptionError(argv[word], code, optopt);
    }
    if (!error.empty()) return WrongArgument(error);
  }
  if (optind < argc) return WrongArgument(std::string("extra operand '") + argv[optind] + "'");
  if (force && !record_path && !render_path)
    return WrongArgument("--force goes with --record or --render");
  if (render_path && !replay_path) return WrongArgument("--render goes with --replay");
  if (render_path && record_path) return WrongArgument("--render goes without --record");

  // The files are read and made before any display opens, which a refusal leaves untouched.
  std::optional<pc::Record> replay;
  if (replay_path) {
    auto read = pc::ReadRecordFile(*replay_path);
    if (auto* why = std::get_if<std::string>(&read)) {
      Complain("cannot replay '" + *replay_path + "': " + *why);
      return pc::kExitBadRecord;
    }
    replay = std::move(std::get<pc::Record>(read));
  }
  std::optional<pc::RecordFile> record;
  if (record_path) {
    std::string why;
    record = pc::RecordFile::Create(*record_path, force, WORMFIELD_VERSION, why);
    if (!record) {
      Complain("cannot record to '" + *record_path + "': " + why);
      return pc::kExitBadRecord;
    }
  }

  try {
    // A rendering shows nothing: its host writes the animation.
    std::unique_ptr<pc::Host> host;
    pc::RenderHost* render = nullptr;
    if (render_path) {
      std::string why;
      std::unique_ptr<pc::RenderHost> opened = pc::RenderHost::Open(*render_path, force, why);
      if (!opened) {
        Complain("cannot render to '" + *render_path + "': " + why);
        return pc::kExitBadRecord;
      }
      render = opened.get();
      host = std::move(opened);
    } else {
      host = OpenHost(display, graphics, show);
    }
    if (!host) return pc::kExitFailure;

    // Without a record to write or play, the display is the machine's host itself.
    std::optional<pc::RecordedHost> recorded;
    pc::Host* shown = host.get();
    if (replay || record)
      shown = &recorded.emplace(*host, replay ? &*replay : nullptr, record ? &*record : nullptr);
    if (render) recorded->EndWithRecord();
    pc::ProgramExit exit;
    {
      const pc::Attachment attached(*shown);
      exit = pc::TheMachine().Run(RunProgram);
    }
    if (!exit.failure.empty()) Complain(exit.failure);
    if (record && !record->Failure().empty())
      Complain("the record '" + *record_path + "' stops short: " + record->Failure());
    if (render) {
      if (render->Failure().empty()) return pc::kExitSuccess;
      Complain("cannot render to '" + *render_path + "': " + render->Failure());
      return pc::kExitFailure;
    }
    return exit.status;
  } catch (const std::bad_alloc&) {
    // Out of memory while the display was being opened: it is given back as the host goes.
    Complain(pc::kOutOfMemory);
    return pc::kExitFailure;
  }
}
