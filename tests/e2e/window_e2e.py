#!/usr/bin/env python3
"""End-to-end tests of the window display: the real binary in a private Xvfb, keys sent
through XTEST with xdotool, and the picture read back from screenshots of the window.

usage: window_e2e.py WORMFIELD CLOSE_REQUEST SCENARIO
"""

import os
import select
import signal
import struct
import subprocess
import sys
import time

WORMFIELD = CLOSE_REQUEST = None  # set by main, or by a script that imports this one
SCREEN = (1600, 1200)  # the first window is then 2x: 1280x960

BLACK, GREEN, RED, GREY, WHITE = (0, 0, 0), (0, 170, 0), (170, 0, 0), (170, 170, 170), (255,) * 3


class Failed(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failed(message)


def wait_for(what, predicate, timeout=15.0, interval=0.05):
    """Polls predicate until it returns something true; fails after timeout seconds."""
    end = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > end:
            raise Failed("timed out waiting for " + what)
        time.sleep(interval)


# --- the X server ---------------------------------------------------------------------

class Xvfb:
    def __enter__(self):
        read_end, write_end = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "%dx%dx24" % SCREEN,
             "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        end = time.monotonic() + 10
        while not number.endswith(b"\n"):
            ready, _, _ = select.select([read_end], [], [], max(0.0, end - time.monotonic()))
            chunk = os.read(read_end, 16) if ready else b""
            if not chunk:
                self.proc.kill()
                raise Failed("Xvfb did not start")
            number += chunk
        os.close(read_end)
        self.env = dict(os.environ, DISPLAY=":" + number.decode().strip())
        self.env.pop("WAYLAND_DISPLAY", None)
        return self

    def __exit__(self, *exc):
        self.proc.terminate()
        try:
            self.proc.wait(5)
        except subprocess.TimeoutExpired:
            self.proc.kill()

    def run(self, *args, check_ok=True):
        result = subprocess.run(args, env=self.env, capture_output=True, text=True, timeout=10)
        if check_ok and result.returncode != 0:
            raise Failed("%s failed: %s" % (" ".join(args), result.stderr.strip()))
        return result.stdout


# --- screenshots ----------------------------------------------------------------------

class Shot:
    """A screenshot of the window, with the picture's pixels looked up as the window host
    places them: the largest whole multiple of 640x480 that fits, centred."""

    def __init__(self, xwd):
        header = struct.unpack(">25I", xwd[:100])
        header_size, bits_per_pixel, bytes_per_line = header[0], header[11], header[12]
        byte_order, masks, ncolors = header[7], header[14:17], header[19]
        self.width, self.height = header[4], header[5]
        # xwd sometimes labels 4-byte pixels of depth 24 as 24 bits a pixel.
        self.bytes = 4 if bits_per_pixel == 32 or bytes_per_line >= 4 * self.width else 3
        check(bits_per_pixel in (24, 32), "screenshot of %d bits a pixel" % bits_per_pixel)
        self.data, self.stride = xwd[header_size + 12 * ncolors:], bytes_per_line
        self.little = byte_order == 0
        self.shifts = [(m & -m).bit_length() - 1 for m in masks]
        self.scale = min(self.width // 640, self.height // 480)
        check(self.scale >= 1, "window smaller than 640x480: %dx%d" % (self.width, self.height))
        self.left = (self.width - 640 * self.scale) // 2
        self.top = (self.height - 480 * self.scale) // 2

    def window_pixel(self, x, y):
        at = y * self.stride + x * self.bytes
        value = int.from_bytes(self.data[at:at + self.bytes], "little" if self.little else "big")
        return tuple((value >> s) & 0xFF for s in self.shifts)

    def graphics(self, x, y):
        """The colour of graphics pixel (x, y), read at the middle of its scaled square."""
        s = self.scale
        return self.window_pixel(self.left + x * s + s // 2, self.top + y * s + s // 2)

    def text(self, x, y):
        """The colour of text-mode pixel (x, y) of 640x400, stretched to the 4:3 area."""
        s = self.scale
        return self.window_pixel(self.left + x * s + s // 2,
                                 self.top + int((y + 0.5) * 480 * s / 400))

    def cell_colours(self, column, row, lines=range(16)):
        return {self.text((column - 1) * 8 + x, (row - 1) * 16 + line)
                for line in lines for x in range(8)}


# --- the program ----------------------------------------------------------------------

class Wormfield:
    def __init__(self, x, args=("--display=window",)):
        self.x = x
        self.proc = subprocess.Popen([WORMFIELD, *args], env=x.env,
                                     stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE)
        self.window = wait_for("the window", self.find_window)
        x.run("xdotool", "windowfocus", "--sync", self.window)

    def find_window(self):
        if self.proc.poll() is not None:
            raise Failed("wormfield ended early: %s" % self.proc.stderr.read().decode())
        ids = self.x.run("xdotool", "search", "--onlyvisible", "--name", "^wormfield$", check_ok=False).split()
        return ids[0] if ids else None

    def key(self, *names):
        self.x.run("xdotool", "key", "--delay", "40", *names)

    def shot(self, required=True):
        """A screenshot of the window; None when the window cannot be read (not mapped)
        and not required."""
        xwd = subprocess.run(["xwd", "-id", self.window, "-silent"], env=self.x.env,
                             capture_output=True, timeout=10)
        if xwd.returncode != 0 or len(xwd.stdout) < 100:
            if required and self.proc.poll() is not None:
                raise Failed("wormfield ended with status %d: %s" %
                             (self.proc.returncode, self.proc.stderr.read().decode()))
            check(not required, "no screenshot: " + xwd.stderr.decode().strip())
            return None
        return Shot(xwd.stdout)

    def wait_shot(self, what, predicate, timeout=15.0):
        def good_shot():
            shot = self.shot(required=False)
            return shot if shot is not None and predicate(shot) else None
        return wait_for(what, good_shot, timeout)

    def wait_still(self):
        """Waits until the worm stands: two screenshots 0.6 s apart, more than a step,
        show the same picture."""
        def still():
            first = self.shot()
            time.sleep(0.6)
            second = self.shot()
            return second if first.data == second.data else None
        return wait_for("the worm to stand still", still)

    def exit_status(self, timeout=10.0):
        try:
            self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failed("wormfield did not end")
        return self.proc.returncode

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()


def in_graphics(shot):
    return shot.graphics(275, 275) == GREEN


def in_menu(shot):
    return GREY in shot.cell_colours(20, 5)


def box_of(shot, colour, x0, y0, x1, y1):
    """The bounding box of the graphics pixels of one colour in (x0,y0)-(x1,y1)."""
    points = [(x, y) for y in range(y0, y1 + 1) for x in range(x0, x1 + 1)
              if shot.graphics(x, y) == colour]
    if not points:
        return None
    xs, ys = [p[0] for p in points], [p[1] for p in points]
    return min(xs), min(ys), max(xs), max(ys)


def check_outline(shot, box, colour, size, what):
    x0, y0, x1, y1 = box
    check((x1 - x0 + 1, y1 - y0 + 1) == (size, size), "%s is not %dx%d: %s" % (what, size, size, box))
    for i in range(size):
        for x, y in ((x0 + i, y0), (x0 + i, y1), (x0, y0 + i), (x1, y0 + i)):
            check(shot.graphics(x, y) == colour, "%s outline broken at %s" % (what, (x, y)))
    check(shot.graphics(x0 + size // 2, y0 + size // 2) == GREEN, what + " is not an outline")


def check_start_picture(shot):
    """The picture of a new game: the green field with its border, the white credit line."""
    for x in range(150, 401, 10):
        for y in (150, 151, 275, 399, 400):
            check(shot.graphics(x, y) == GREEN and shot.graphics(y, x) == GREEN,
                  "field not green at %s" % ((x, y),))
    for x, y in ((149, 275), (401, 275), (275, 149), (275, 401), (0, 0), (639, 479), (100, 450)):
        check(shot.graphics(x, y) == BLACK, "not black outside the field at %s" % ((x, y),))
    credit = box_of(shot, WHITE, 390, 440, 639, 470)
    check(credit is not None, "no credit line")
    # 20 characters of 8x8 from (400,450): the glyphs' ink lies within that box.
    check(credit[0] >= 400 and credit[1] >= 450 and credit[2] < 560 and credit[3] < 458,
          "credit line out of place: %s" % (credit,))
    check(box_of(shot, WHITE, 0, 0, 639, 439) is None, "white pixels above the credit line")


# --- scenarios ------------------------------------------------------------------------

def scenario_game(x):
    """A game: the start picture, the head and item after an arrow, the menu after it,
    the blinking cursor, and Esc ending with status 0."""
    game = Wormfield(x)
    try:
        shot = game.wait_shot("the playfield", in_graphics)
        check((shot.width, shot.height) == (1280, 960),
              "first window is %dx%d, not 2x" % (shot.width, shot.height))
        check_start_picture(shot)
        check(box_of(shot, BLACK, 151, 151, 399, 399) is None, "head drawn before any key")

        game.key("Right")
        game.wait_shot("the head", lambda s: box_of(s, BLACK, 151, 151, 399, 399))
        time.sleep(0.7)
        game.key("space")  # stops the worm after its current step
        shot = game.wait_still()
        head = box_of(shot, BLACK, 151, 151, 399, 399)
        check(head is not None, "the head went away")
        check_outline(shot, head, BLACK, 9, "head")
        check(head[1] == 251 and head[0] >= 261 and (head[0] - 1) % 10 == 0,
              "head not in a cell right of the start on its row: %s" % (head,))
        item = box_of(shot, RED, 151, 151, 399, 399)
        check(item is not None, "no item")
        check_outline(shot, item, RED, 7, "item")
        check(item[0] == item[1] and (item[0] - 2) % 10 == 0,
              "first item not on the diagonal: %s" % (item,))

        # The keypad's arrows steer too (NumLock is off in a new X server).
        game.key("KP_Down")

        def turned_down(s):
            worm = box_of(s, BLACK, 151, 151, 399, 399)
            return worm is not None and worm[0] == head[0] and worm[3] > head[3]
        game.wait_shot("keypad Down turning the worm down", turned_down)
        game.key("space")
        game.wait_still()

        game.key("Escape")
        time.sleep(0.3)
        check(in_graphics(game.shot()), "final picture did not stay until a key")
        game.key("space")
        shot = game.wait_shot("the menu", in_menu)
        check((shot.width, shot.height) == (1280, 960), "window changed size with the mode")
        for column in range(20, 30):  # "===Menü==="
            check(GREY in shot.cell_colours(column, 5), "row 5 blank at column %d" % column)
        for column in (19, 30):
            check(shot.cell_colours(column, 5) == {BLACK}, "row 5 not blank at %d" % column)
        for column in range(19, 53):  # the underscores: ink only low in the cell
            check(GREY in shot.cell_colours(column, 6, range(11, 16)), "no underscore at %d" % column)
            check(shot.cell_colours(column, 6, range(0, 8)) == {BLACK}, "underscore too high")
        check(shot.cell_colours(53, 6) == {BLACK}, "underscores run past column 52")
        for row in (7, 12):
            check(all(shot.cell_colours(c, row) == {BLACK} for c in range(1, 81)),
                  "row %d not blank" % row)
        for row in (8, 9, 10, 11):
            check(GREY in shot.cell_colours(20, row) and GREY in shot.cell_colours(21, row),
                  "menu line %d missing" % row)
        check(shot.cell_colours(24, 11) == {BLACK}, "no blank after 'Esc.'")

        # The cursor blinks in the cell after "Esc. Kilép.": sometimes there, sometimes not.
        cursor_lines = range(12, 16)
        seen = set()
        end = time.monotonic() + 2.0
        while len(seen) < 2 and time.monotonic() < end:
            seen.add(GREY in game.shot().cell_colours(31, 11, cursor_lines))
            time.sleep(0.03)
        check(seen == {True, False}, "cursor at (31,11) does not blink: seen %s" % seen)
        check(all(GREY not in shot.cell_colours(c, 11, cursor_lines) for c in (32, 40)),
              "cursor elsewhere than (31,11)")

        game.key("Escape")
        status = game.exit_status()
        check(status == 0, "Esc in the menu gave status %d" % status)
        errors = [l for l in game.proc.stderr.read().decode().splitlines() if "wormfield" in l]
        check(not errors, "wormfield complained: %s" % errors)
    finally:
        game.kill()


def scenario_break(x):
    """Ctrl-C during a game and Ctrl+Pause in the menu end with status 255. The first run
    names no display: with an X server there, the window is the default."""
    game = Wormfield(x, args=())
    try:
        game.wait_shot("the playfield", in_graphics)
        game.key("ctrl+c")
        status = game.exit_status()
        check(status == 255, "Ctrl-C gave status %d" % status)
    finally:
        game.kill()
    game = Wormfield(x)
    try:
        game.wait_shot("the playfield", in_graphics)
        game.key("Escape", "space")
        game.wait_shot("the menu", in_menu)
        game.key("ctrl+Pause")
        status = game.exit_status()
        check(status == 255, "Ctrl+Pause gave status %d" % status)
    finally:
        game.kill()


def scenario_close(x):
    """Closing the window, SIGTERM and SIGINT each end the program at once, status 255."""
    game = Wormfield(x)
    try:
        game.wait_shot("the playfield", in_graphics)
        game.key("Right")  # the worm runs: the program waits in its step's pause
        time.sleep(0.2)
        subprocess.run([CLOSE_REQUEST, game.window], env=x.env, check=True, timeout=10)
        status = game.exit_status()
        check(status == 255, "closing the window gave status %d" % status)
    finally:
        game.kill()
    for sig in (signal.SIGTERM, signal.SIGINT):
        game = Wormfield(x)
        try:
            game.wait_shot("the playfield", in_graphics)
            game.key("Escape", "space")
            game.wait_shot("the menu", in_menu)
            game.proc.send_signal(sig)
            status = game.exit_status()
            check(status == 255, "%s gave status %d" % (sig.name, status))
        finally:
            game.kill()


class WindowManager:
    """Openbox on the private X server, for what only a window manager does: minimising,
    restoring and fullscreen."""

    def __init__(self, x):
        self.proc = subprocess.Popen(["openbox", "--sm-disable"], env=x.env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for("the window manager", lambda: "window id" in x.run(
            "xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check_ok=False))

    def stop(self):
        self.proc.terminate()
        self.proc.wait(5)


def scenario_desktop(x):
    """Under a window manager: a resized window shows the picture at the whole multiple
    that fits, centred with black bars, in both modes; minimising and restoring redraws it;
    F11 and Alt+Enter make it fill the screen and back."""
    wm = WindowManager(x)
    game = Wormfield(x)
    try:
        game.wait_shot("the playfield", in_graphics)
        x.run("xdotool", "windowsize", game.window, "1000", "700")
        # Until the program redraws, the X server keeps the old 2x picture's top-left part;
        # the field's left edge at 1x, centred, is where that old picture has green.
        def redrawn_at_1x(s):
            return ((s.width, s.height) == (1000, 700) and
                    s.window_pixel(180 + 149, 385) == BLACK and
                    s.window_pixel(180 + 150, 385) == GREEN)
        shot = game.wait_shot("the picture redrawn at 1x", redrawn_at_1x)
        check((shot.scale, shot.left, shot.top) == (1, 180, 110), "picture not 1x and centred")
        check_start_picture(shot)
        for bar in ((5, 350), (995, 350), (500, 5), (500, 695), (179, 110), (820, 589)):
            check(shot.window_pixel(*bar) == BLACK, "bar not black at %s" % (bar,))

        x.run("xdotool", "windowminimize", "--sync", game.window)
        x.run("xdotool", "windowactivate", "--sync", game.window)
        shot = game.wait_shot("the picture after restoring", redrawn_at_1x)
        check_start_picture(shot)

        game.key("Escape", "space")
        shot = game.wait_shot("the menu", in_menu)
        check((shot.width, shot.height) == (1000, 700), "window changed size with the mode")

        for toggle in ("F11", "alt+Return"):
            game.key(toggle)
            shot = game.wait_shot("fullscreen after " + toggle,
                                  lambda s: (s.width, s.height) == SCREEN and in_menu(s))
            check((shot.scale, shot.left, shot.top) == (2, 160, 120), "fullscreen not 2x, centred")
            game.key(toggle)
            game.wait_shot("the window back after " + toggle,
                           lambda s: (s.width, s.height) == (1000, 700) and in_menu(s))
        game.key("Escape")
        status = game.exit_status()
        check(status == 0, "Esc in the menu gave status %d: %s" %
              (status, game.proc.stderr.read().decode()))
    finally:
        game.kill()
        wm.stop()


def scenario_lost_display(x):
    """The X server going away while the worm runs, and while the menu waits: the program
    ends at once with status 1 and one line saying why, never hanging."""
    for phase in ("game", "menu"):
        with Xvfb() as own:
            game = Wormfield(own)
            try:
                game.wait_shot("the playfield", in_graphics)
                if phase == "game":
                    game.key("Right")
                    time.sleep(0.3)
                else:
                    game.key("Escape", "space")
                    game.wait_shot("the menu", in_menu)
                own.proc.kill()
                status = game.exit_status(timeout=5.0)
                check(status == 1, "%s: losing the display gave status %d" % (phase, status))
                lines = game.proc.stderr.read().decode().splitlines()
                check(lines == ["wormfield: the connection to the X display was lost"],
                      "%s: not one clear line: %r" % (phase, lines))
            finally:
                game.kill()


def scenario_no_display(x):
    """Asking for the window where none can open fails with one line and status 1."""
    env = dict(x.env)
    env.pop("DISPLAY")
    result = subprocess.run([WORMFIELD, "--display=window"], env=env, capture_output=True,
                            text=True, timeout=10, stdin=subprocess.DEVNULL)
    check(result.returncode == 1, "status %d without a display" % result.returncode)
    lines = result.stderr.splitlines()
    check(len(lines) == 1 and lines[0].startswith("wormfield: cannot open a window"),
          "not one clear line: %r" % result.stderr)
    check(result.stdout == "", "wrote to stdout: %r" % result.stdout)


def main():
    global WORMFIELD, CLOSE_REQUEST
    WORMFIELD, CLOSE_REQUEST = sys.argv[1], sys.argv[2]
    scenario = globals().get("scenario_" + sys.argv[3])
    if scenario is None:
        print("unknown scenario " + sys.argv[3], file=sys.stderr)
        return 2
    with Xvfb() as x:
        try:
            scenario(x)
        except Failed as failure:
            print("FAILED: %s" % failure, file=sys.stderr)
            return 1
    print("passed: " + sys.argv[3])
    return 0


if __name__ == "__main__":
    sys.exit(main())
