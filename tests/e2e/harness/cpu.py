"""CPU readings for the benchmarks: the scheduler's time on a CPU, in nanoseconds, finer
than the clock ticks of /proc/PID/stat (a tenth of a per cent over ten seconds is one)."""

import os
import time


def seconds(pid):
    """The CPU time process pid has used so far."""
    with open("/proc/%d/schedstat" % pid) as f:
        return int(f.read().split()[0]) / 1e9


def descendants(root):
    """Every process descending from root."""
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/stat" % entry) as f:
                    ppid = int(f.read().rsplit(")", 1)[1].split()[1])
            except OSError:
                continue
            children.setdefault(ppid, []).append(int(entry))
    pids, todo = [], list(children.get(root, []))
    while todo:
        pid = todo.pop()
        pids.append(pid)
        todo.extend(children.get(pid, []))
    return pids


def tree_nanoseconds(root):
    """CPU time used so far by each thread of root's descendants, by (pid, thread)."""
    used = {}
    for pid in descendants(root):
        try:
            for tid in os.listdir("/proc/%d/task" % pid):
                with open("/proc/%d/task/%s/schedstat" % (pid, tid)) as f:
                    used[(pid, tid)] = int(f.read().split()[0])
        except OSError:
            continue  # the process or thread ended meanwhile
    return used


def share(pids, seconds_to_take):
    """Per cent of one core each of pids ({name: pid}) uses over the next seconds."""
    before = {name: seconds(pid) for name, pid in pids.items()}
    start = time.monotonic()
    time.sleep(seconds_to_take)
    wall = time.monotonic() - start
    return {name: (seconds(pid) - before[name]) / wall * 100 for name, pid in pids.items()}
