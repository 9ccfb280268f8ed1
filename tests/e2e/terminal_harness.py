"""Drives the real wormfield binary in a terminal for the end-to-end tests and the
measurements: in a tmux pane read with capture-pane, or on a pseudo-terminal of its own."""

import fcntl
import os
import pty
import select
import shlex
import shutil
import signal
import struct
import subprocess
import tempfile
import termios
import time
import unittest
import uuid

BINARY = os.environ.get("WORMFIELD", "wormfield")
UTF8 = {"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"}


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


def wait_for(predicate, timeout=10.0, interval=0.05):
    """Polls until predicate() gives a true value and returns it; None after the timeout."""
    end = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= end:
            return None
        time.sleep(interval)


class Pane:
    """wormfield run by a small shell script in a detached tmux pane of its own server.

    The script notes `stty -g` before and after the run, the CPU time the run took, the
    exit status, and the program's pid (it execs into wormfield), then keeps the pane open
    for reading. `stdin` names a file the program reads instead of the pane; `env` holds
    variables set for the program alone."""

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
                    "times > times\n"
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
                                timeout=10)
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

    def shows(self, column, row, text, timeout=10.0):
        return wait_for(lambda: self.text_at(column, row, len(text)) == text, timeout)

    def contains(self, text, timeout=10.0):
        return wait_for(lambda: any(text in line for line in self.lines()), timeout)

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

    def status(self, timeout=10.0):
        value = wait_for(lambda: self.read("status"), timeout)
        return None if value is None else int(value)

    def cpu_seconds(self):
        """User and system CPU time of the finished run, from the shell's `times`."""
        children = self.read("times").split("\n")[1].split()
        return sum(int(t.split("m")[0]) * 60 + float(t.split("m")[1].rstrip("s")) for t in children)

    def pid(self):
        return int(wait_for(lambda: self.read("pid"), 5.0))


class PtyRun:
    """wormfield on a pseudo-terminal of width x height cells; counts what it writes.

    With `cell` (pixels of a cell) the terminal gives its size in pixels too. `environ`
    is the program's whole environment, by default this one's in UTF-8; TERM is set in it."""

    def __init__(self, width=80, height=24, term="xterm-256color", args=("--display=terminal",),
                 environ=None, cell=(0, 0)):
        self.cell_pixels = cell
        environ = {**os.environ, **UTF8} if environ is None else environ
        self.pid, self.master = pty.fork()
        if self.pid == 0:
            fcntl.ioctl(0, termios.TIOCSWINSZ, self._size(width, height))
            os.execve(BINARY, [BINARY, *args], {**environ, "TERM": term})
        self.chunks = []  # (time, bytes)

    def _size(self, width, height):
        pixels = self.cell_pixels
        return struct.pack("HHHH", height, width, width * pixels[0], height * pixels[1])

    def resize(self, width, height):
        fcntl.ioctl(self.master, termios.TIOCSWINSZ, self._size(width, height))

    def output(self, since=0):
        """What the program wrote from chunk `since` on."""
        return b"".join(data for _, data in self.chunks[since:])

    def pump(self, seconds):
        """Reads the output for that long."""
        end = time.monotonic() + seconds
        while True:
            left = end - time.monotonic()
            if left <= 0:
                return
            ready, _, _ = select.select([self.master], [], [], left)
            if ready:
                try:
                    data = os.read(self.master, 65536)
                except OSError:
                    return
                self.chunks.append((time.monotonic(), data))

    def send(self, data):
        os.write(self.master, data)

    def cpu_seconds(self):
        with open("/proc/%d/stat" % self.pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def close(self):
        try:
            os.kill(self.pid, signal.SIGKILL)
            os.waitpid(self.pid, 0)
        except (ProcessLookupError, ChildProcessError):
            pass
        os.close(self.master)


def timed_bursts(chunks, since, gap=0.1):
    """The output bursts after `since` as (start, bytes): chunks closer than `gap` seconds
    make one."""
    found, last = [], None
    for at, data in chunks:
        if at < since:
            continue
        if last is None or at - last > gap:
            found.append((at, 0))
        found[-1] = (found[-1][0], found[-1][1] + len(data))
        last = at
    return found


def bursts(chunks, since, gap=0.1):
    """The sizes of the output bursts after `since`."""
    return [size for _, size in timed_bursts(chunks, since, gap)]
