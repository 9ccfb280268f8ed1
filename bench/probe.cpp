// Runs the real program on one of its displays and measures it from outside: the time from
// start to its first frame, the bytes it writes to its terminal per step, the CPU it uses
// while idle in the menu and while the worm runs, and its peak memory. The terminal is a
// pty this probe reads; the window needs DISPLAY (an Xvfb), and xdotool for its keys.
//   probe terminal WORMFIELD [COLUMNSxROWS]
//   probe window WORMFIELD
// Prints one "name value" line per measure.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Ms = std::chrono::duration<double, std::milli>;

constexpr double kQuietMs = 150;  // silence that ends a burst of output

pid_t probed = -1;  // the program under measure, ended when the probe gives up

[[noreturn]] void Die(const std::string& why) {
  std::fprintf(stderr, "probe: %s\n", why.c_str());
  if (probed > 0) kill(probed, SIGKILL);
  std::exit(1);
}

// A chunk of terminal output and when it arrived.
struct Chunk {
  Clock::time_point at;
  std::size_t bytes;
};

// The whole of a small file such as one under /proc; empty when it cannot be read.
std::string ReadFile(const std::string& path) {
  std::string text;
  if (std::FILE* file = std::fopen(path.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
      text.append(buffer, n);
    std::fclose(file);
  }
  return text;
}

// ---------------------------------------------------------------------------------------
// The program under measure: its CPU time, peak memory and end

class Program {
 public:
  virtual ~Program() = default;
  pid_t pid = -1;
  Clock::time_point started;
  std::vector<Chunk> output;  // terminal only
  std::optional<int> exit_status_;

  // Reads (terminal) or just waits (window) for the given time.
  virtual void Pump(double ms) { std::this_thread::sleep_for(Ms(ms)); }
  virtual void Key(const char* terminal_bytes, const char* x_key) = 0;

  // CPU seconds the program has used, from /proc: the scheduler's nanoseconds on a CPU
  // where the kernel keeps them, else user + system time in clock ticks (coarse: a tick
  // is a quarter of a per cent over 4 s).
  double CpuSeconds() const {
    std::istringstream scheduled(ReadFile("/proc/" + std::to_string(pid) + "/schedstat"));
    if (long long ns = 0; scheduled >> ns) return static_cast<double>(ns) / 1e9;
    const std::string text = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) Die("cannot read the program's CPU time");
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
      if (i == 14) utime = std::stol(field);
      if (i == 15) stime = std::stol(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
  }
  // Per cent of one core used over the next `ms` milliseconds.
  double CpuPercent(double ms) {
    const double before = CpuSeconds();
    const auto t0 = Clock::now();
    Pump(ms);
    const double elapsed = Ms(Clock::now() - t0).count() / 1000.0;
    return 100.0 * (CpuSeconds() - before) / elapsed;
  }
  long PeakKib() const {
    std::istringstream status(ReadFile("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    }
    Die("cannot read the program's peak memory");
  }
  // True once the program has ended; its exit status is then kept.
  bool Ended() {
    int status = 0;
    if (!exit_status_ && waitpid(pid, &status, WNOHANG) == pid)
      exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return exit_status_.has_value();
  }
  int Wait(double ms) {
    const auto deadline = Clock::now() + Ms(ms);
    while (Clock::now() < deadline) {
      if (Ended()) return *exit_status_;
      Pump(20);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    Die("the program did not end after Esc in the menu");
  }
};

// ---------------------------------------------------------------------------------------
// On a pty: keys typed into it, output read and timed

class TerminalProgram : public Program {
 public:
  // The program with the arguments, on a pty of the given size, as xterm-256color (with
  // no COLORTERM, so every run writes the same colours).
  TerminalProgram(std::vector<const char*> argv, int columns, int rows) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    started = Clock::now();
    pid = probed = forkpty(&master_, nullptr, nullptr, &size);
    if (pid < 0) Die("forkpty failed");
    if (pid == 0) {
      setenv("TERM", "xterm-256color", 1);
      unsetenv("COLORTERM");
      argv.push_back(nullptr);
      execv(argv[0], const_cast<char* const*>(argv.data()));
      _exit(127);
    }
    fcntl(master_, F_SETFL, O_NONBLOCK);
  }
  void Pump(double ms) override {
    const auto deadline = Clock::now() + Ms(ms);
    for (;;) {
      const double left = Ms(deadline - Clock::now()).count();
      if (left <= 0) return;
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left) + 1) <= 0) continue;
      char buffer[65536];
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n > 0) output.push_back({Clock::now(), static_cast<std::size_t>(n)});
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
        std::this_thread::sleep_for(Ms(left));
    }
  }
  void Key(const char* terminal_bytes, const char*) override {
    if (write(master_, terminal_bytes, std::strlen(terminal_bytes)) < 0)
      Die("cannot type into the pty");
  }

 private:
  int master_ = -1;
};

// ---------------------------------------------------------------------------------------
// In a window: keys by xdotool, the first frame seen on the X server

class WindowProgram : public Program {
 public:
  explicit WindowProgram(const char* binary) {
    started = Clock::now();
    pid = probed = fork();
    if (pid < 0) Die("fork failed");
    if (pid == 0) {
      const int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
      execl(binary, binary, "--display=window", static_cast<char*>(nullptr));
      _exit(127);
    }
    FindWindow();
  }
  ~WindowProgram() override {
    if (x_ != nullptr) XCloseDisplay(x_);
  }
  void Key(const char*, const char* x_key) override {
    const std::string command =
        "xdotool key --window " + std::to_string(window_) + " " + x_key + " 2>/dev/null";
    if (std::system(command.c_str()) == 0) return;
    // The last key ends the program, and its window may be gone before the key's release.
    const auto deadline = Clock::now() + std::chrono::seconds(2);
    while (!Ended()) {
      if (Clock::now() > deadline) Die("xdotool could not press " + std::string(x_key));
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  Clock::time_point first_frame;

 private:
  // Waits for the program's window to show its first frame: a lit pixel at its centre,
  // which is on the green field.
  void FindWindow() {
    x_ = XOpenDisplay(nullptr);
    if (x_ == nullptr) Die("cannot open the X display; is DISPLAY set?");
    // Windows come and go while the program starts; a request about a gone one just fails.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const Atom wm_pid = XInternAtom(x_, "_NET_WM_PID", False);
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < deadline) {
      Window root, parent, *children = nullptr;
      unsigned count = 0;
      if (XQueryTree(x_, DefaultRootWindow(x_), &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; ++i) {
          if (OwnedByProgram(children[i], wm_pid) && Lit(children[i])) window_ = children[i];
        }
        XFree(children);
      }
      if (window_ != 0) {
        first_frame = Clock::now();
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    Die("the window showed no frame within 20 s");
  }

  bool OwnedByProgram(Window w, Atom wm_pid) {
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(x_, w, wm_pid, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                           &data) != Success ||
        data == nullptr)
      return false;
    const bool owned =
        items == 1 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid;
    XFree(data);
    return owned;
  }
  // Mapped, with a pixel other than black at its centre.
  bool Lit(Window w) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(x_, w, &a) || a.map_state != IsViewable) return false;
    XImage* image = XGetImage(x_, w, a.width / 2, a.height / 2, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return pixel != 0;
  }

  Display* x_ = nullptr;
  Window window_ = 0;
};

// ---------------------------------------------------------------------------------------
// Reading the output

// The end of the first burst of output: the first frame written in full.
double FirstFrameMs(const Program& p) {
  if (p.output.empty()) Die("the program wrote nothing");
  Clock::time_point last = p.output.front().at;
  for (const Chunk& c : p.output) {
    if (Ms(c.at - last).count() > kQuietMs) break;
    last = c.at;
  }
  return Ms(last - p.started).count();
}

// Bytes per burst of output from `from` on: the worm's steps, one burst each.
double BytesPerBurst(const Program& p, Clock::time_point from, Clock::time_point to, int& bursts) {
  std::size_t bytes = 0;
  bursts = 0;
  Clock::time_point last{};
  for (const Chunk& c : p.output) {
    if (c.at < from || c.at > to) continue;
    if (bursts == 0 || Ms(c.at - last).count() > kQuietMs) ++bursts;
    bytes += c.bytes;
    last = c.at;
  }
  return bursts > 0 ? static_cast<double>(bytes) / bursts : 0;
}

// BSD worm on the same pty, for comparison: waiting for its first key, then running
// right, one move a burst. Ended by the probe, as it has no quiet way out mid-game.
int MeasureBsdWorm(const char* binary, int columns, int rows) {
  TerminalProgram p({binary}, columns, rows);
  p.Pump(1500);
  std::printf("cpu_waiting_pct %.3f\n", p.CpuPercent(2000));
  p.Key("l", nullptr);
  p.Pump(600);
  const auto running = Clock::now();
  std::printf("cpu_running_pct %.3f\n", p.CpuPercent(4000));
  int bursts = 0;
  const double per_move = BytesPerBurst(p, running, Clock::now(), bursts);
  std::printf("bytes_per_move %.0f\nmoves_seen %d\n", per_move, bursts);
  kill(p.pid, SIGKILL);
  waitpid(p.pid, nullptr, 0);
  return 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// One run: the field, the menu, a running worm, the end

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  if (argc < 3) Die("usage: probe terminal|window|bsdworm PROGRAM [COLUMNSxROWS]");
  const std::string display = argv[1];
  int columns = 80, rows = 25;
  if (argc > 3 && std::sscanf(argv[3], "%dx%d", &columns, &rows) != 2)
    Die("size must be COLUMNSxROWS");

  if (display == "bsdworm") return MeasureBsdWorm(argv[2], columns, rows);
  std::unique_ptr<Program> p;
  if (display == "terminal") {
    p = std::make_unique<TerminalProgram>(std::vector<const char*>{argv[2], "--display=terminal"},
                                          columns, rows);
  } else if (display == "window") {
    auto w = std::make_unique<WindowProgram>(argv[2]);
    std::printf("start_to_first_frame_ms %.1f\n", Ms(w->first_frame - w->started).count());
    p = std::move(w);
  } else {
    Die("display must be terminal or window");
  }

  p->Pump(1500);  // start-up and the field, waiting for the first key
  if (display == "terminal") std::printf("start_to_first_frame_ms %.1f\n", FirstFrameMs(*p));
  std::printf("cpu_field_waiting_pct %.3f\n", p->CpuPercent(2000));

  p->Key("\033", "Escape");  // ends the game
  p->Pump(300);
  p->Key(" ", "space");  // the final picture's key: the menu
  p->Pump(500);
  std::printf("cpu_menu_pct %.3f\n", p->CpuPercent(3000));

  p->Key("3", "3");  // a new game
  p->Pump(800);
  p->Key("\033[C", "Right");  // the worm runs right: 15 steps to the field's edge
  p->Pump(600);
  const auto running = Clock::now();
  std::printf("cpu_running_pct %.3f\n", p->CpuPercent(4000));
  if (display == "terminal") {
    int bursts = 0;
    const double per_step = BytesPerBurst(*p, running, Clock::now(), bursts);
    std::printf("bytes_per_step %.0f\nsteps_seen %d\n", per_step, bursts);
  }
  std::printf("peak_rss_kib %ld\n", p->PeakKib());

  p->Key("\033", "Escape");
  p->Pump(300);
  p->Key(" ", "space");
  p->Pump(500);
  if (display == "window") {
    // A burst of fullscreen toggles (no window manager here): the program must settle.
    std::string toggles = "--delay 0";
    for (int i = 0; i < 150; ++i) toggles += " F11";
    p->Key(nullptr, toggles.c_str());
    p->Pump(2000);
    std::printf("cpu_menu_after_toggles_pct %.3f\n", p->CpuPercent(3000));
  }
  p->Key("\033", "Escape");  // leaves the program
  std::printf("exit_status %d\n", p->Wait(5000));
  return 0;
}
