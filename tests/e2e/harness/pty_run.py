"""The real program on a pseudo-terminal of its own: what it writes, kept with the time it
came; keys typed into it; its size, its end and its exit status."""

import fcntl
import os
import pty
import select
import signal
import struct
import termios
import time

from harness import cpu
from harness.waits import Failed, wait_for

BINARY = os.environ.get("WORMFIELD", "wormfield")
UTF8 = {"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"}


class PtyRun:
    """wormfield on a pseudo-terminal of width x height cells; keeps what it writes.

    With `cell` (pixels of a cell) the terminal gives its size in pixels too. `environ`
    is the program's whole environment, by default this one's in UTF-8; TERM is set in it.
    `before_exec` runs in the child between fork and exec (signal dispositions, limits).
    With `stderr` the program's standard error goes to a pipe that finish() reads."""

    def __init__(self, width=80, height=24, term="xterm-256color", args=("--display=terminal",),
                 environ=None, cell=(0, 0), before_exec=None, stderr=False):
        self.cell_pixels = cell
        environ = {**os.environ, **UTF8} if environ is None else environ
        err_read, err_write = os.pipe() if stderr else (None, None)
        self.pid, self.master = pty.fork()
        if self.pid == 0:
            try:
                if stderr:
                    os.dup2(err_write, 2)
                fcntl.ioctl(0, termios.TIOCSWINSZ, self._size(width, height))
                if before_exec is not None:
                    before_exec()
                os.execve(BINARY, [BINARY, *args], {**environ, "TERM": term})
            finally:
                os._exit(127)
        if stderr:
            os.close(err_write)
        self.err = err_read
        self.chunks = []  # (time, bytes)
        self.wait_status = None

    def _size(self, width, height):
        pixels = self.cell_pixels
        return struct.pack("HHHH", height, width, width * pixels[0], height * pixels[1])

    def resize(self, width, height):
        """As a terminal window does: the new size, and SIGWINCH to the program."""
        fcntl.ioctl(self.master, termios.TIOCSWINSZ, self._size(width, height))

    def output(self, since=0):
        """What the program wrote from chunk `since` (a len(chunks) taken before) on."""
        return b"".join(data for _, data in self.chunks[since:])

    def pump(self, seconds):
        """Reads the output for that long, or until the program has closed the terminal."""
        end = time.monotonic() + seconds
        if self.master is None:  # hung up
            time.sleep(seconds)
            return
        while True:
            left = end - time.monotonic()
            if left <= 0:
                return
            ready, _, _ = select.select([self.master], [], [], left)
            if ready:
                try:
                    data = os.read(self.master, 1 << 20)
                except OSError:  # the program has ended and closed its side
                    time.sleep(max(0.0, end - time.monotonic()))
                    return
                self.chunks.append((time.monotonic(), data))

    def wait_output(self, data, since=0, timeout=20.0):
        """Reads until the output from chunk `since` on holds the bytes; Failed if it never
        does."""
        return wait_for("%r in the output" % data,
                        lambda: self.pump(0.05) or data in self.output(since), timeout,
                        interval=0, detail=lambda: repr(self.output(since)[-300:]))

    def send(self, data, pause=0.0):
        """Types the bytes, then reads for `pause` seconds: past the escape delay the next
        key is its own."""
        os.write(self.master, data)
        if pause:
            self.pump(pause)

    def cpu_seconds(self):
        return cpu.seconds(self.pid)

    def _reap(self):
        if self.wait_status is None:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                self.wait_status = status
        return self.wait_status is not None

    def exit_status(self):
        """The exit status, or minus the ending signal; None while it runs."""
        if not self._reap():
            return None
        return os.waitstatus_to_exitcode(self.wait_status)

    def wait_end(self, timeout=20.0):
        """Reads until the program ends; its exit status, or minus the ending signal."""
        wait_for("the program to end", lambda: self._reap() or self.pump(0.05), timeout,
                 interval=0)
        self.pump(0.05)
        return self.exit_status()

    def hang_up(self):
        """Closes the terminal's other side, as a dropped connection or a closed terminal
        window does."""
        os.close(self.master)
        self.master = None

    def finish(self, timeout=20.0):
        """The exit status once the program has ended (killed after the timeout: then None)
        and its standard error; the terminal's settings are kept in `settings`."""
        try:
            status = self.wait_end(timeout)
        except Failed:
            status = None
        if self.master is not None:
            self.settings = termios.tcgetattr(self.master)
        self.close()
        with os.fdopen(self.err, "rb") as f:
            return status, f.read().decode("utf-8", "replace")

    def close(self):
        if self.wait_status is None:
            try:
                os.kill(self.pid, signal.SIGKILL)
                self.wait_status = os.waitpid(self.pid, 0)[1]
            except (ProcessLookupError, ChildProcessError):
                pass
        if self.master is not None:
            os.close(self.master)
            self.master = None


class ImageTerminal(PtyRun):
    """The program on a pseudo-terminal of columns x rows cells of cell pixels that answers
    the queries of a sixel terminal (device attributes with 4, the largest sixel image) or
    of kitty."""

    def __init__(self, protocol, columns, rows, cell):
        self.protocol = protocol
        super().__init__(columns, rows, cell=cell)

    def pump(self, seconds):
        """Reads the output for that long, answering each query as it comes."""
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            start = len(self.chunks)
            super().pump(min(0.005, max(0.0, end - time.monotonic())))
            for _, data in self.chunks[start:]:
                if b"\x1b_Gi=31," in data and self.protocol == "kitty":
                    self.send(b"\x1b_Gi=31;OK\x1b\\")
                if b"\x1b[?2;1;0S" in data:
                    self.send(b"\x1b[?2;0;2000;2000S")
                if b"\x1b[c" in data:
                    self.send(b"\x1b[?63;1;4c" if self.protocol == "sixel" else b"\x1b[?62;c")


def timed_bursts(chunks, since, gap=0.1):
    """The output bursts after time `since` as (start, bytes): chunks closer than `gap`
    seconds make one."""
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
    """The sizes of the output bursts after time `since`."""
    return [size for _, size in timed_bursts(chunks, since, gap)]
