#!/usr/bin/env python3
"""Measures what starting wormfield costs, beside BSD worm where it is installed: the time
from the start to the exit of `--version`, from the start to the first byte and to the
first picture (the end of the first burst of output) written on a pseudo-terminal of 80x24,
the peak resident memory of both, and the shared libraries the terminal run has mapped.
Each time is taken over many runs: min, median and max.

Usage: WORMFIELD=build/wormfield python3 bench/startup_measure.py [runs]
Prints one "name min median max" line per measure (milliseconds, kilobytes), and one
"libraries N name..." line."""

import os
import re
import pty
import select
import signal
import statistics
import struct
import subprocess
import sys
import termios
import fcntl
import time

BINARY = os.environ.get("WORMFIELD", "build/wormfield")
BSD_WORM = "/usr/games/worm"


def version_run():
    """Seconds from the start to the end of `--version`."""
    devnull = os.open(os.devnull, os.O_WRONLY)
    started = time.monotonic()
    pid = os.posix_spawn(BINARY, [BINARY, "--version"], os.environ,
                         file_actions=[(os.POSIX_SPAWN_DUP2, devnull, 1)])
    _, status = os.waitpid(pid, 0)
    ended = time.monotonic()
    os.close(devnull)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("startup_measure: %s --version failed" % BINARY)
    return ended - started


def version_peak_kb():
    """The peak resident kilobytes of `--version`, from /usr/bin/time: a process started
    from this one would count the interpreter's memory, which a fork shares."""
    out = subprocess.run(["/usr/bin/time", "-f", "%M", BINARY, "--version"], check=True,
                         capture_output=True, text=True)
    return int(out.stderr.split()[-1])


QUIET = 0.1  # seconds of silence that end the first burst of output


def pty_run(argv, settle=1.0):
    """The program on an 80x24 pseudo-terminal: the seconds to its first byte and to the end
    of its first burst of output, its peak resident kilobytes after `settle` seconds (its
    own, from /proc: a fork's accounting would count this interpreter's), and the shared
    libraries it has mapped."""
    started = time.monotonic()
    pid, master = pty.fork()
    if pid == 0:
        try:
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 80, 0, 0))
            os.execve(argv[0], argv, {**os.environ, "TERM": "xterm-256color", "LANG": "C.UTF-8"})
        finally:
            os._exit(127)
    first = last = None
    end = started + settle
    while time.monotonic() < end:
        ready, _, _ = select.select([master], [], [], max(0.0, end - time.monotonic()))
        if not ready:
            continue
        try:
            data = os.read(master, 1 << 16)
        except OSError:
            break
        now = time.monotonic() - started
        if data and first is None:
            first = now
        if data and (last is None or now - last < QUIET):
            last = now
    libraries = set()
    peak_kb = 0
    try:
        with open("/proc/%d/status" % pid) as status:
            peak_kb = int(re.search(r"VmHWM:\s*(\d+)", status.read()).group(1))
        with open("/proc/%d/maps" % pid) as maps:
            for line in maps:
                path = line.split()[-1]
                if ".so" in os.path.basename(path):
                    libraries.add(os.path.basename(path))
    except OSError:
        pass
    os.kill(pid, signal.SIGKILL)
    os.waitpid(pid, 0)
    os.close(master)
    if first is None:
        sys.exit("startup_measure: %s wrote nothing on its terminal" % argv[0])
    return first, last, peak_kb, sorted(libraries)


def row(name, values):
    print("%s %.2f %.2f %.2f" % (name, min(values), statistics.median(values), max(values)))


def main():
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 50
    versions = [version_run() for _ in range(runs)]
    row("version_exit_ms", [1000 * t for t in versions])
    row("version_peak_kb", [version_peak_kb() for _ in range(10)])
    terminal = [pty_run([BINARY, "--display=terminal"], 0.5) for _ in range(max(5, runs // 5))]
    row("terminal_first_byte_ms", [1000 * t for t, _, _, _ in terminal])
    row("terminal_first_picture_ms", [1000 * t for _, t, _, _ in terminal])
    row("terminal_peak_kb", [kb for _, _, kb, _ in terminal])
    libraries = terminal[-1][3]
    print("libraries %d %s" % (len(libraries), " ".join(libraries)))
    if os.access(BSD_WORM, os.X_OK):
        worm = [pty_run([BSD_WORM], 0.5) for _ in range(max(5, runs // 5))]
        row("bsdworm_first_byte_ms", [1000 * t for t, _, _, _ in worm])
        row("bsdworm_first_picture_ms", [1000 * t for _, t, _, _ in worm])
        row("bsdworm_peak_kb", [kb for _, _, kb, _ in worm])


if __name__ == "__main__":
    main()
