"""The real program in a detached tmux pane of its own server, read with capture-pane; and
what the terminal host shows there (the credit line, the menu, the listing)."""

import os
import shlex
import shutil
import subprocess
import tempfile
import time
import unittest
import uuid

from harness.pty_run import BINARY, UTF8
from harness.waits import wait_for

CREDIT = "Készítette: Humbrelt"
MENU_TITLE = "===Menü==="
MENU = [(20, 5, MENU_TITLE), (19, 6, "_" * 34), (20, 8, "1. Koordináták kiírása."),
        (20, 9, "2. Összegyűjtött izék kiírása."), (20, 10, "3. Új játék."), (20, 11, "Esc. Kilép.")]
# Where the credit line stands on an 80x25 terminal: the content (45x16 cells at one
# terminal pixel a field cell) is centred.
CREDIT_AT = (43, 20)


def listing(pane):
    """The listing's entries as (k, FX1, FY1, FX2, FY2), read from the screen."""
    entries = []
    for line in pane.lines():
        if "------------FX1 = " not in line:
            continue
        k, rest = line.split("------------")
        values = [int(part.split("=")[1]) for part in rest.split(";")]
        entries.append((int(k), *values))
    return entries


class PaneTestCase(unittest.TestCase):
    """Tests that run the program in tmux panes, each closed when its test ends."""

    def start(self, **kwargs):
        pane = Pane(**kwargs)
        self.addCleanup(pane.close)
        return pane

    def assert_restored(self, pane):
        """The terminal's settings as they were before the program."""
        self.assertIsNotNone(pane.read("after"))
        self.assertEqual(pane.read("before"), pane.read("after"), "stty -g before and after")


class Pane:
    """wormfield run by a small shell script in a detached tmux pane of its own server.

    The script notes `stty -g` before and after the run, the exit status, and the
    program's pid (it execs into wormfield), then keeps the pane open for reading. `stdin`
    names a file the program reads instead of the pane; `env` holds variables set for the
    program alone."""

    def __init__(self, width=80, height=25, args=("--display=terminal",), term="tmux-256color",
                 interactive_shell=False, stdin=None, env=None):
        self.dir = tempfile.mkdtemp(prefix="wormfield-e2e-")
        self.socket = "wormfield-e2e-" + uuid.uuid4().hex[:12]
        tmux_env = {**os.environ, **UTF8}
        if interactive_shell:
            command = "env -i PATH=/usr/bin:/bin HOME=%s LANG=C.UTF-8 PS1='$ ' bash --norc --noprofile -i" % shlex.quote(self.dir)
        else:
            script = os.path.join(self.dir, "run.sh")
            with open(script, "w") as f:
                f.write(
                    "cd %s\n"
                    "ulimit -c 0\n"
                    "stty -g > before\n"
                    "%sTERM=%s sh -c 'echo $$ > pid; exec \"$0\" \"$@\"' %s%s\n"
                    "status=$?\n"
                    "stty -g > after\n"
                    "echo $status > status.new; mv status.new status\n"
                    "exec sleep 600\n"
                    % (shlex.quote(self.dir), "".join("%s=%s " % (k, shlex.quote(v)) for k, v in (env or {}).items()),
                       shlex.quote(term), " ".join(shlex.quote(a) for a in (BINARY, *args)),
                       "" if stdin is None else " < " + shlex.quote(stdin)))
            command = "sh " + shlex.quote(script)
        self.tmux("new-session", "-d", "-x", str(width), "-y", str(height), command, env=tmux_env)

    def tmux(self, *args, env=None):
        result = subprocess.run(["tmux", "-u", "-L", self.socket, "-f", "/dev/null", *args],
                                capture_output=True, text=True, env=env or {**os.environ, **UTF8},
                                timeout=20)
        if result.returncode != 0:
            raise RuntimeError("tmux %s: %s" % (" ".join(args), result.stderr.strip()))
        return result.stdout

    def close(self):
        try:
            self.tmux("kill-server")
        except (RuntimeError, subprocess.TimeoutExpired):
            pass
        shutil.rmtree(self.dir, ignore_errors=True)

    # Input
    def keys(self, *keys):
        """tmux key names (Right, Escape, C-c) or literal characters, one at a time. After an
        Esc it pauses as a person would: what follows an Esc at once is a sequence."""
        for key in keys:
            self.tmux("send-keys", key)
            if key == "Escape":
                time.sleep(0.1)

    def type_bytes(self, data):
        """Types the bytes as they are, in one write to the pane (through a paste buffer)."""
        path = os.path.join(self.dir, "typed")
        with open(path, "wb") as f:
            f.write(data)
        self.tmux("load-buffer", "-b", "typed", path)
        self.tmux("paste-buffer", "-d", "-r", "-b", "typed")

    def resize(self, width, height):
        self.tmux("resize-window", "-x", str(width), "-y", str(height))

    # Output
    def lines(self):
        return self.tmux("capture-pane", "-p").split("\n")

    def text_at(self, column, row, length):
        """The text of `length` cells from (column, row), both counted from 1."""
        lines = self.lines()
        line = lines[row - 1] if row - 1 < len(lines) else ""
        return line.ljust(column - 1 + length)[column - 1:column - 1 + length]

    def shows(self, column, row, text, timeout=20.0):
        """Waits until the screen shows text at (column, row); Failed if it never does."""
        return wait_for("%r at (%d,%d)" % (text, column, row),
                        lambda: self.text_at(column, row, len(text)) == text, timeout,
                        detail=self.lines)

    def contains(self, text, timeout=20.0):
        """Waits until a line of the screen holds text; Failed if none ever does."""
        return wait_for(repr(text), lambda: any(text in line for line in self.lines()), timeout,
                        detail=self.lines)

    def settle(self, quiet=1.2, timeout=20.0):
        """The screen's lines once they have not changed for `quiet` seconds (longer than
        a step of a running worm); Failed when they keep changing until the timeout."""
        state = {"lines": self.lines(), "since": time.monotonic()}

        def still():
            lines = self.lines()
            if lines != state["lines"]:
                state["lines"], state["since"] = lines, time.monotonic()
                return None
            return lines if time.monotonic() - state["since"] >= quiet else None
        return wait_for("the screen to settle", still, timeout, interval=0.1)

    def cursor(self):
        """(column, row) from 1, and whether the cursor is shown."""
        x, y, shown = self.tmux("display", "-p", "#{cursor_x} #{cursor_y} #{cursor_flag}").split()
        return int(x) + 1, int(y) + 1, shown == "1"

    # The run's record
    def read(self, name):
        path = os.path.join(self.dir, name)
        if not os.path.exists(path):
            return None
        with open(path) as f:
            return f.read().strip()

    def status(self, timeout=20.0):
        """The program's exit status, once it has ended."""
        return int(wait_for("the program to end", lambda: self.read("status"), timeout,
                            detail=self.lines))

    def pid(self):
        return int(wait_for("the program's pid", lambda: self.read("pid"), 20.0))
