#!/usr/bin/env python3
"""End-to-end tests of the terminal host in terminals that show images: the real binary in
xterm started as a VT340 (sixel) and in kitty (kitty graphics), each in a private Xvfb, keys
typed through XTEST, and the picture read back from screenshots of the screen; and on a
pseudo-terminal that answers as such a terminal would, its output decoded.

usage: WORMFIELD=... image_terminal_e2e.py [ImageTerminalEndToEnd.test_NAME]
"""

import base64
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import zlib

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
from harness import shots  # noqa: E402
from harness.pictures import wait_shot  # noqa: E402
from harness.pty_run import ImageTerminal, SlowLink  # noqa: E402
from harness.waits import Failed, check, wait_for  # noqa: E402
from harness.xserver import Xvfb, stop  # noqa: E402

WORMFIELD = os.environ.get("WORMFIELD")
BLACK, GREEN, RED, WHITE = (0, 0, 0), (0, 170, 0), (170, 0, 0), (255, 255, 255)


def near(colour, wanted):
    """Sixel carries colours as whole percentages: 170 comes back as 171."""
    return all(abs(a - b) <= 1 for a, b in zip(colour, wanted))


class Screen:
    """A screenshot of the whole X screen, with the game's picture found in it: the green
    field's top-left corner and its width in screen pixels give the origin and the scale."""

    def __init__(self, dump, may_be_packed):
        self.pixels = dump.image.load()
        # Software GL under Xvfb may hand kitty's window over as 3-byte pixels in a 4-byte
        # visual: then the window reads as packed 3-byte pixels from its left edge.
        self.packed_pixels = dump.packed().load() if may_be_packed else None
        self.may_be_packed = may_be_packed
        self.packed = False
        self.picture = None

    def pixel(self, x, y):
        return (self.packed_pixels if self.packed else self.pixels)[x, y]

    def find_picture(self, limit=(1500, 1150)):
        """The origin and scale of the picture, or None when no green field is shown."""
        for packed in (False, True) if self.may_be_packed else (False,):
            self.packed = packed
            for y in range(0, limit[1], 3):
                found = next((x for x in range(0, limit[0], 3) if near(self.pixel(x, y), GREEN)),
                             None)
                if found is not None:
                    if self._field_from(found, y):
                        return self.picture
                    break
        self.packed = False
        return None

    def _field_from(self, x, y):
        while x > 0 and near(self.pixel(x - 1, y), GREEN):
            x -= 1
        while y > 0 and near(self.pixel(x, y - 1), GREEN):
            y -= 1
        width = 0
        while near(self.pixel(x + width, y), GREEN):
            width += 1
        # The field and its border span 251 pixels of the surface, from (150,150).
        if width % 251 != 0:
            return None
        scale = width // 251
        self.picture = (x - 150 * scale, y - 150 * scale, scale)
        return self.picture

    def graphics(self, x, y):
        """The colour of graphics pixel (x, y): every screen pixel of its square must show
        the same colour (exact outlines, no smoothing)."""
        x0, y0, s = self.picture
        colours = {self.pixel(x0 + x * s + i, y0 + y * s + j) for i in range(s) for j in range(s)}
        check(len(colours) == 1, "pixel (%d,%d) is not one colour at scale %d: %s" %
              (x, y, s, colours))
        return colours.pop()


def check_start_picture(screen):
    check(screen.find_picture() is not None, "no field at a whole-number scale")
    for x, y, colour, what in [(150, 150, GREEN, "the border"), (275, 275, GREEN, "the field"),
                               (149, 275, BLACK, "left of the field"),
                               (401, 275, BLACK, "right of the field"), (5, 5, BLACK, "the corner"),
                               (639, 479, BLACK, "the last pixel")]:
        check(near(screen.graphics(x, y), colour), "%s at (%d,%d) shows %s" %
              (what, x, y, screen.graphics(x, y)))
    # The credit line: white on black and nothing else, in its 8x8 cells from (400,450).
    white = 0
    for y in range(446, 462):
        for x in range(396, 564):
            colour = screen.graphics(x, y)
            inside = 400 <= x < 560 and 450 <= y < 458
            check(near(colour, BLACK) or (inside and near(colour, WHITE)),
                  "credit line pixel (%d,%d) shows %s" % (x, y, colour))
            white += near(colour, WHITE)
    check(white > 200, "the credit line has only %d white pixels" % white)


def check_head(screen):
    """The head: a 9x9 black outline with green inside, somewhere in the field."""
    black = [(x, y) for y in range(151, 400) for x in range(151, 400)
             if near(screen.graphics(x, y), BLACK)]
    check(black, "no head on the field")
    x0, y0 = min(p[0] for p in black), min(p[1] for p in black)
    x1, y1 = max(p[0] for p in black), max(p[1] for p in black)
    check((x1 - x0, y1 - y0) == (8, 8), "the worm covers (%d,%d)-(%d,%d), not one 9x9 cell" %
          (x0, y0, x1, y1))
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            edge = x in (x0, x1) or y in (y0, y1)
            check(near(screen.graphics(x, y), BLACK if edge else GREEN),
                  "head pixel (%d,%d) shows %s" % (x, y, screen.graphics(x, y)))
    return x0, y0


# --- the terminals ----------------------------------------------------------------------

class Terminal:
    """A terminal emulator running an interactive shell, in which the test types."""

    def __init__(self, x, kind, home):
        self.x, self.kind = x, kind
        env = dict(x.env, HOME=home, XDG_CONFIG_HOME=home, XDG_CACHE_HOME=home, PS1="$ ",
                   LIBGL_ALWAYS_SOFTWARE="1")
        shell = ["bash", "--norc", "--noprofile", "-i"]
        # The X server takes connections before the terminal starts.
        wait_for("the X server", lambda: check(x.proc.poll() is None, "Xvfb ended") or
                 x.run("xdotool", "getdisplaygeometry", check_ok=False))
        if kind == "xterm":
            command = ["xterm", "-ti", "vt340", "-xrm", "XTerm*decTerminalID: vt340",
                       "-xrm", "XTerm*maxGraphicSize: 2000x2000", "-geometry", "120x40+0+0",
                       "-e", *shell]
        else:
            command = ["kitty", "--config", "NONE", "-o", "initial_window_width=1000",
                       "-o", "initial_window_height=700", "-o", "remember_window_size=no",
                       *shell]
        self.errors = open(os.path.join(home, kind + ".err"), "w+")
        self.proc = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL,
                                     stderr=self.errors)
        self.window = wait_for(kind + "'s window", self.find_window)
        x.run("xdotool", "windowfocus", "--sync", self.window)
        time.sleep(0.5)  # the shell's prompt

    def find_window(self):
        if self.proc.poll() is not None:
            self.errors.seek(0)
            raise Failed("%s ended early with status %d: %s" %
                         (self.kind, self.proc.returncode, self.errors.read().strip()[-500:]))
        ids = self.x.run("xdotool", "search", "--onlyvisible", "--class", self.kind,
                         check_ok=False).split()
        return ids[0] if ids else None

    def type(self, text):
        self.x.run("xdotool", "type", "--delay", "20", text)

    def key(self, *names):
        self.x.run("xdotool", "key", "--delay", "40", *names)

    def screen(self):
        dump = shots.xwd(self.x.env)
        check(dump is not None, "no screenshot")
        return Screen(dump, may_be_packed=self.kind == "kitty")

    def wait_screen(self, what, predicate, timeout=15.0):
        return wait_shot(what, self.screen, predicate, timeout)

    def close(self):
        stop(self.proc)
        self.errors.close()


def shows_field(screen):
    return screen.find_picture() is not None


def no_field(screen):
    return screen.find_picture() is None and not any(
        near(screen.pixel(x, y), GREEN) for y in range(0, 1000, 7) for x in range(0, 1000, 7))


def shows_green(screen):
    """Whether any green shows, in the terminal's palette or the VGA one, read either way."""
    for packed in (False, True) if screen.may_be_packed else (False,):
        screen.packed = packed
        if any(colour[1] > 100 and colour[0] < 80 and colour[2] < 80
               for colour in (screen.pixel(x, y) for y in range(0, 400, 3)
                              for x in range(0, 540, 3))):
            return True
    return False


# Window sizes in pixels: one where the picture fits twice, one of 80x24 cells or more where
# it does not fit once.
RESIZES = {"xterm": ((1400, 1100), (560, 420)), "kitty": ((1400, 1100), (760, 460))}


def scenario_resize(x, term, home):
    """Resized: the picture drawn again at the largest whole scale that fits; half-blocks
    where 640x480 does not fit; pixels again when it grows."""
    large, small = [[str(n) for n in size] for size in RESIZES[term.kind]]
    term.type("%s --display=terminal\n" % WORMFIELD)
    screen = term.wait_screen("the first picture", shows_field)
    check(screen.picture[2] == 1, "scale %d at 120x40 cells" % screen.picture[2])
    at_scale = lambda scale: lambda s: shows_field(s) and s.picture[2] == scale  # noqa: E731
    x.run("xdotool", "windowsize", term.window, *large)
    check_start_picture(term.wait_screen("the picture at scale 2", at_scale(2)))
    x.run("xdotool", "windowsize", term.window, *small)
    term.wait_screen("half-blocks where 640x480 does not fit",
                     lambda s: not shows_field(s) and shows_green(s))
    if term.kind == "xterm":
        # xterm shows the half-blocks in its own palette's green: any VGA green left is a
        # piece of the picture.
        time.sleep(0.5)
        check(no_field(term.screen()), "a piece of the picture is left beside the half-blocks")
    x.run("xdotool", "windowsize", term.window, *large)
    check_start_picture(term.wait_screen("the picture at scale 2 again", at_scale(2)))
    term.key("Escape")
    time.sleep(0.3)
    term.key("space")
    term.wait_screen("the menu without the picture", no_field)
    term.key("Escape")


def scenario_forced(x, term, home):
    """--graphics=blocks keeps half-blocks in a terminal that shows images; a wrong value
    is refused."""
    wrong = subprocess.run([WORMFIELD, "--graphics=pixels"], capture_output=True, text=True,
                           timeout=10)
    check(wrong.returncode == 2 and "'--graphics'" in wrong.stderr and "'sixel'" in wrong.stderr,
          "a wrong --graphics: status %d, %r" % (wrong.returncode, wrong.stderr))
    term.type("%s --display=terminal --graphics=blocks\n" % WORMFIELD)
    term.wait_screen("half-blocks", shows_green)
    time.sleep(1.0)
    check(no_field(term.screen()), "pixels shown with --graphics=blocks")
    term.key("Escape")
    time.sleep(0.3)
    term.key("space")
    time.sleep(0.3)
    term.key("Escape")


def scenario_game(x, term, home):
    """A game: the first picture, a step, Ctrl-Z and fg, the menu and the end, each read
    back from the screen."""
    status_file = os.path.join(home, "status")
    term.type("%s --display=terminal\n" % WORMFIELD)

    screen = term.wait_screen("the first picture", shows_field)
    check_start_picture(screen)
    origin = screen.picture
    check(origin[2] >= 1, "scale %d" % origin[2])

    term.key("Right")
    screen = term.wait_screen("the head on the field",
                              lambda s: shows_field(s) and has_black_on_field(s))
    check(screen.picture == origin, "the picture moved: %s, then %s" %
          (origin, screen.picture))
    check_head(screen)

    # Suspended: the picture goes with the program, and comes back with it.
    term.key("space")
    time.sleep(0.3)
    term.key("ctrl+z")
    term.wait_screen("the picture gone at Ctrl-Z", no_field)
    term.type("fg\n")
    screen = term.wait_screen("the picture back after fg",
                              lambda s: shows_field(s) and has_black_on_field(s))
    check_head(screen)

    # Ending the game and the program: the text menu, then the shell, without images.
    term.key("Escape")
    time.sleep(0.3)
    term.key("space")
    term.wait_screen("the menu without the picture", no_field)
    term.key("Escape")
    time.sleep(0.5)
    term.type("echo $? > %s\n" % status_file)
    wait_for("the program's exit status", lambda: os.path.exists(status_file) and
             open(status_file).read().strip())
    check(open(status_file).read().strip() == "0", "exit status " +
          open(status_file).read())
    check(no_field(term.screen()), "a picture is left after the program ended")


def scenario_multiplexers(x, term, home):
    """Inside tmux and GNU screen, which pass no images by default, half-blocks show and
    the queries leave nothing on the screen."""
    # tmux without its status line, whose green is not the field's, and with Esc at once.
    runs = [("tmux", "tmux -L wormfield-%d -f /dev/null new-session %s --display=terminal "
             "\\; set -s escape-time 0 \\; set status off\n" % (os.getpid(), WORMFIELD)),
            ("screen", "screen -c /dev/null %s --display=terminal\n" % WORMFIELD)]
    # screen in kitty draws in no colours at all, so there only tmux is tried.
    for name, command in runs if term.kind == "xterm" else runs[:1]:
        term.type(command)
        term.wait_screen("half-blocks in " + name, shows_green)
        time.sleep(1.0)
        screen = term.screen()
        check(not shows_field(screen), "pixels in %s, which passes no images" % name)
        if term.kind == "xterm":
            check(no_field(screen), "a piece of a picture in " + name)
        for key in ("Escape", "space", "Escape"):  # the game, its last picture, the menu
            term.key(key)
            time.sleep(1.0)  # past the multiplexer's wait for more of a key sequence
        term.type("clear\n")  # the multiplexer has ended with the program
        term.wait_screen("the shell again after " + name, lambda s: not shows_green(s))


def has_black_on_field(screen):
    return any(near(screen.graphics(x, y), BLACK) for y in range(151, 400, 2)
               for x in range(151, 400, 2))


# --- a pseudo-terminal that answers as an image terminal ---------------------------------

def scenario_pty_slow_link():
    """Over links of 150 ms each way and of 1 s with jitter, and with answers cut right after
    their Esc by 300 ms: the first picture at once, the images once the answers are in,
    answers and split arrows that never read as keys, Esc that ends the game, and the
    terminal given back."""
    image = {"sixel": b"\x1bP", "kitty": b"\x1b_Ga=T"}
    for protocol, delay, jitter, esc_apart in [
            ("kitty", 0.15, 0.0, 0.0), ("sixel", 0.15, 0.0, 0.0), ("kitty", 1.0, 0.4, 0.0),
            ("sixel", 1.0, 0.4, 0.0), ("kitty", 0.15, 0.0, 0.3)]:
        what = "%s over %.2f s + %.1f s, Esc %.1f s apart" % (protocol, delay, jitter, esc_apart)
        run = SlowLink(protocol, delay, jitter, esc_apart=esc_apart)
        try:
            started = time.monotonic()

            def first_picture():
                run.pump(0.05)
                shown = run.output()
                return b"\x1b[c" in shown and "Humbrelt".encode() in shown

            wait_for("%s: the first picture and the queries" % what, first_picture)
            # At once: written before anything of the terminal's reached the program.
            first = b"".join(data for _, data in run.chunks[:run.first_delivered])
            check(b"\x1b[c" in first and "Humbrelt".encode() in first,
                  "%s: the first picture waited for the answers: %r" % (what, first[-200:]))
            check(image[protocol] not in first, "%s: images before any answer" % what)
            check(wait_picture(run, image[protocol], started + 4 * (delay + jitter) + 3),
                  "%s: no images after the answers" % what)
            if protocol == "kitty":
                picture = kitty_pictures(run.output())[-1]
                width, _, rgb = picture
                at = 3 * (275 * width + 275)
                check(rgb[at:at + 3] == bytes(GREEN), "%s: the field is not green" % what)
            # The arrows come split at random points: a split arrow read as Esc would end
            # the game, and its letters would be keys of their own.
            for _ in range(3):
                run.send(b"\x1b[C")
                run.pump(0.2)
            run.pump(2 * (delay + jitter))
            since = len(run.chunks)

            def two_steps():
                run.pump(0.1)
                check(os.waitpid(run.pid, os.WNOHANG)[0] == 0,
                      "%s: the game ended by itself" % what)
                return run.output(since).count(image[protocol]) >= 2
            wait_for("%s: the worm walking" % what, two_steps)
            since = len(run.chunks)
            run.send(b"\x1b")  # the game ends with the final picture
            run.pump(2 * (delay + jitter) + 0.5)
            run.send(b"x")  # on to the menu
            run.pump(2 * (delay + jitter) + 0.5)
            run.send(b"\x1b")  # out of the menu
            status = run.wait_end(timeout=4 * (delay + jitter) + 5)
            check(status == 0, "%s: status %s after Esc" % (what, status))
            check(b"\x1b[?1049l" in run.output(since), "%s: the normal screen is not back" % what)
        finally:
            run.close()


BEGIN_FRAME, END_FRAME = b"\x1b[?2026h", b"\x1b[?2026l"
PUSH_KEYBOARD, POP_KEYBOARD = b"\x1b[>1u", b"\x1b[<u"


def scenario_pty_keyboard_and_frames():
    """A terminal that has the kitty keyboard protocol and synchronized output: the mode is
    pushed once it says so, its keys (Esc, Ctrl-C as sequences) are the PC's, each step goes
    out between the frame's marks, and every way out pops the mode before the normal screen
    comes back. A terminal that does not say so gets neither."""
    run = SlowLink("kitty", 0.0)
    try:
        run.wait_output(b"a=T")
        run.send(b"\x1b[C")
        run.pump(1.2)
        check(PUSH_KEYBOARD not in run.output() and BEGIN_FRAME not in run.output(),
              "modes used on a terminal that has not said it has them")
    finally:
        run.close()
    # A stop from outside (SIGSTOP, then SIGCONT) leaves the mode on the terminal's stack:
    # it is not pushed again. Ctrl-Z pops it and pushes it once more.
    run = SlowLink("kitty", 0.0, modes=True)
    try:
        run.wait_output(b"a=T")
        for stop in range(2):
            since = len(run.chunks)
            os.kill(run.pid, signal.SIGSTOP)
            run.pump(0.2)
            os.kill(run.pid, signal.SIGCONT)
            run.wait_output(b"\x1b[?1049h", since)  # the screen taken again
            run.pump(0.3)
            check(PUSH_KEYBOARD not in run.output(since) and POP_KEYBOARD not in run.output(since),
                  "stop %d: the keyboard mode pushed or popped: %r" % (stop, run.output(since)[:200]))
        check(run.output().count(PUSH_KEYBOARD) == 1, "the keyboard mode pushed more than once")
        since = len(run.chunks)
        run.send(b"\x1b[122;5u")  # Ctrl-Z
        run.wait_output(b"\x1b[?1049h", since)
        run.pump(0.3)
        resumed = run.output(since)
        check(resumed.count(POP_KEYBOARD) == 1 and resumed.count(PUSH_KEYBOARD) == 1 and
              resumed.find(POP_KEYBOARD) < resumed.find(PUSH_KEYBOARD),
              "Ctrl-Z: not one pop, then one push: %r" % resumed[:200])
    finally:
        run.close()
    cases = [("menu", 0), ("ctrl-c", 255), ("signal", -signal.SIGTERM),
             ("crash", -signal.SIGSEGV)]
    for ending, wanted in cases:
        run = SlowLink("kitty", 0.0, modes=True)
        try:
            run.wait_output(b"a=T")
            check(PUSH_KEYBOARD in run.output(), "%s: the keyboard mode is not pushed" % ending)
            run.send(b"\x1b[C", pause=0.3)
            since = len(run.chunks)
            run.pump(1.2)  # two steps or more
            steps = run.output(since)
            framed = steps.split(BEGIN_FRAME)
            check(len(framed) >= 3, "%s: steps not framed: %r" % (ending, steps[:200]))
            for frame in framed[1:-1]:
                check(frame.count(END_FRAME) == 1 and frame.endswith(END_FRAME),
                      "%s: a frame not ended before the next: %r" % (ending, frame[-80:]))
            check(b"a=T" not in framed[0] and b"a=T" not in framed[-1].split(END_FRAME)[-1],
                  "%s: a picture outside the marks" % ending)
            since = len(run.chunks)
            if ending == "menu":
                run.send(b"\x1b[27u", pause=0.3)  # Esc: the final picture
                run.send(b"x")
                run.wait_output("Menü".encode(), since)
                run.pump(0.2)
                since = len(run.chunks)
                run.send(b"\x1b[27u")
            elif ending == "ctrl-c":
                run.send(b"\x1b[99;5u")
            else:
                os.kill(run.pid, signal.SIGTERM if ending == "signal" else signal.SIGSEGV)
            status = run.wait_end()
            last = run.output(since)
            check(status == wanted, "%s: status %s" % (ending, status))
            pop, normal = last.rfind(POP_KEYBOARD), last.rfind(b"\x1b[?1049l")
            check(0 <= pop < normal, "%s: the keyboard mode is not popped before the normal "
                  "screen: %r" % (ending, last[-160:]))
            if ending == "ctrl-c":
                check(b"^C" in last[normal:], "no ^C after Ctrl-C")
        finally:
            run.close()


def wait_picture(run, marker, until):
    while time.monotonic() < until:
        run.pump(0.05)
        if marker in run.output():
            return True
    return False


def kitty_pictures(data):
    """The whole 640x480-or-larger kitty images in the output, as (width, height, rgb)."""
    pictures, keys, payload = [], None, b""
    for match in re.finditer(rb"\x1b_G([^;\x1b]*)(?:;([^\x1b]*))?\x1b\\", data):
        if keys is None:
            keys, payload = match.group(1), b""
        payload += match.group(2) or b""
        if b"m=1" not in match.group(1):
            fields = dict(kv.split(b"=") for kv in keys.split(b","))
            if fields.get(b"a") == b"T" and int(fields[b"s"]) >= 640:
                pictures.append((int(fields[b"s"]), int(fields[b"v"]),
                                 zlib.decompress(base64.b64decode(payload))))
            keys = None
    return pictures


def head_column(picture):
    """The left edge of the leftmost black pixel inside the field, or None."""
    width, _, rgb = picture
    xs = [x for y in range(151, 400) for x in range(151, 400)
          if rgb[3 * (y * width + x):3 * (y * width + x) + 3] == bytes(BLACK)]
    return min(xs) if xs else None


def scenario_pty_too_small():
    """Too small for the picture and for half-blocks: the message shows, no image goes out and
    the worm stands still; grown again, the picture comes back with the worm where it stood
    and it walks on."""
    run = ImageTerminal("kitty", 100, 32, (8, 16))
    try:
        wait_for("the first picture", lambda: run.pump(0.05) or kitty_pictures(run.output()),
                 interval=0)
        since = len(run.chunks)
        run.send(b"\x1b[C")
        run.wait_output(b"a=T", since)  # the first step
        run.resize(40, 10)
        since = len(run.chunks)
        run.wait_output(b"Please make the", since)
        run.pump(2.5)  # five steps' time
        held = run.output(since)
        check(b"a=d" in held, "the picture is not taken off")
        check(b"a=T" not in held, "images sent while too small")
        run.resize(100, 32)
        since = len(run.chunks)
        pictures = wait_for("a picture after growing again",
                            lambda: run.pump(0.05) or kitty_pictures(run.output(since)), interval=0)
        column = head_column(pictures[0])
        # The first step took the head's outline from 251 to 261 before the shrink (two
        # more allowed for the time the shrink takes to arrive); five more were held off.
        check(column is not None and 261 <= column <= 281,
              "the head is at %s: the worm moved while held" % column)
        since = len(run.chunks)
        run.wait_output(b"a=T", since)  # the worm walks on
    finally:
        run.close()


def scenario_pty_endings():
    """Every way out with a picture shown takes it off and gives the screen back: Esc in the
    menu, Ctrl-C in a game, an ending signal, in each protocol."""
    image = {"sixel": b"\x1bP", "kitty": b"\x1b_Ga=T"}
    taken_off = {"sixel": b"\x1b[2J", "kitty": b"a=d"}
    cases = [  # protocol, how it ends, the status it ends with
        ("sixel", "signal", -signal.SIGTERM), ("kitty", "signal", -signal.SIGTERM),
        ("sixel", "ctrl-c", 255), ("kitty", "ctrl-c", 255),
        ("sixel", "menu", 0), ("kitty", "menu", 0),
    ]
    for protocol, ending, wanted in cases:
        run = ImageTerminal(protocol, 100, 32, (8, 16))
        try:
            run.wait_output(image[protocol])
            since = len(run.chunks)
            if ending == "signal":
                os.kill(run.pid, signal.SIGTERM)
            elif ending == "ctrl-c":
                run.send(b"\x03")
            else:
                run.send(b"\x1b")
                run.pump(0.3)
                since = len(run.chunks)
                run.send(b"x")  # past the final picture to the menu
                run.wait_output("Menü".encode(), since)
                run.pump(0.2)
                since = len(run.chunks)
                run.send(b"\x1b")
            status = run.wait_end()
            last = run.output(since)
            check(status == wanted, "%s, %s: status %s" % (protocol, ending, status))
            if ending == "menu":
                # The picture went with the graphics screen: no image comes back.
                check(image[protocol] not in last, "%s: an image after the menu" % protocol)
            else:
                at = last.rfind(taken_off[protocol])
                check(at >= 0 and at > last.rfind(image[protocol]),
                      "%s, %s: the picture is not taken off: %r" % (protocol, ending, last[-120:]))
                check(b"\x1b[?1049l" in last[at:], "%s, %s: the normal screen is not back" %
                      (protocol, ending))
        finally:
            run.close()


class ImageTerminalEndToEnd(unittest.TestCase):
    """Each test runs its own X server and terminal, closed when it ends."""

    def run_in(self, kind, scenario):
        self.assertIsNotNone(shutil.which(kind), kind + " is not installed")
        x = Xvfb()
        x.__enter__()
        self.addCleanup(x.__exit__)
        home = tempfile.TemporaryDirectory()
        self.addCleanup(home.cleanup)
        term = Terminal(x, kind, home.name)
        self.addCleanup(term.close)
        scenario(x, term, home.name)

    def test_xterm(self):
        self.run_in("xterm", scenario_game)

    def test_xterm_resize(self):
        self.run_in("xterm", scenario_resize)

    def test_xterm_blocks(self):
        self.run_in("xterm", scenario_forced)

    def test_kitty(self):
        self.run_in("kitty", scenario_game)

    def test_kitty_resize(self):
        self.run_in("kitty", scenario_resize)

    def test_xterm_multiplexers(self):
        self.run_in("xterm", scenario_multiplexers)

    def test_kitty_multiplexers(self):
        self.run_in("kitty", scenario_multiplexers)

    def test_pty_too_small(self):
        scenario_pty_too_small()

    def test_pty_endings(self):
        scenario_pty_endings()

    def test_pty_slow_link(self):
        scenario_pty_slow_link()

    def test_pty_keyboard_and_frames(self):
        scenario_pty_keyboard_and_frames()


if __name__ == "__main__":
    unittest.main()
