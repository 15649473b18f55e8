"""Whole process against whole process: what the scale benchmarks share.

A row runs zolhost on a piece of work and the tool a user would run instead on the same
work, alternately, RUNS times each, at two or three sizes.  It prints, per size, the median
wall time and peak resident size of both, the median of the pairwise time ratio with its
spread (lowest and highest pair), the memory ratio, and between sizes the growth exponent
of zolhost's time (1.0 is linear).  Pairing each run with its neighbour keeps a ratio
honest when the machine's speed drifts during the run.
"""
import atexit
import math
import os
import shutil
import statistics
import sys
import tempfile
import time


_PEAK = os.path.join(tempfile.gettempdir(), "zol-bench-peak-%d" % os.getpid())
_DATA = []


def data_root():
    """Where this run keeps its data folders: the folder ZOL_BENCH_DATA names, kept for the
    next run that names it, else one of the run's own, removed at its end.  Two runs at once
    then never share a folder that a row empties and fills, unless they are told to."""
    if not _DATA:
        named = os.environ.get("ZOL_BENCH_DATA")
        if named:
            os.makedirs(named, exist_ok=True)
            _DATA.append(os.path.abspath(named))
        else:
            _DATA.append(tempfile.mkdtemp(prefix="zol-bench-data-"))
            atexit.register(shutil.rmtree, _DATA[0], True)
    return _DATA[0]


def run(argv, cwd=None, stdin=None, stdout=None, ok=()):
    """Wall seconds and peak resident KiB of one process (its output discarded unless
    STDOUT names a file).  An exit other than 0 or one of OK (grep's 1: nothing found)
    stops the benchmark: a failed run times nothing.  The peak is GNU time's: a child
    forked from this process counts the interpreter's own pages until it execs, which
    would put a floor of some 10 MB under every program's peak."""
    start = time.monotonic()
    pid = os.fork()
    if pid == 0:
        try:
            if cwd:
                os.chdir(cwd)
            devnull = os.open(os.devnull, os.O_RDWR)
            os.dup2(os.open(stdin, os.O_RDONLY) if stdin else devnull, 0)
            os.dup2(os.open(stdout, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644) if stdout else devnull, 1)
            os.dup2(devnull, 2)
            os.execvp("time", ["time", "-f", "%M", "-o", _PEAK, "--"] + list(argv))
        finally:
            os._exit(127)
    _, status, _ = os.wait4(pid, 0)
    wall = time.monotonic() - start
    if os.waitstatus_to_exitcode(status) not in (0,) + tuple(ok):
        sys.exit("%s failed (status %d)" % (" ".join(argv), os.waitstatus_to_exitcode(status)))
    with open(_PEAK) as f:
        peak = int(f.read().split()[-1])
    os.remove(_PEAK)
    return wall, peak


class Sample:
    """RUNS alternated runs of ours and theirs at one size."""

    def __init__(self, n, ours, theirs):
        self.n = n
        self.ours, self.theirs = ours, theirs
        ratios = sorted(o[0] / t[0] for o, t in zip(ours, theirs))
        self.ratio = statistics.median(ratios)
        self.low, self.high = ratios[0], ratios[-1]
        self.time = statistics.median(o[0] for o in ours)
        self.their_time = statistics.median(t[0] for t in theirs)
        self.memory = statistics.median(o[1] for o in ours)
        self.their_memory = statistics.median(t[1] for t in theirs)


def alternate(n, ours, theirs, runs, prepare=None, warm=False):
    """Runs OURS() and THEIRS() (each a callable timing one process) in turn, RUNS times;
    PREPARE(), when given, runs untimed before each run (a fresh target to delete).  WARM:
    each runs once untimed first (a data folder's store is made by its first run)."""
    if warm:
        ours()
        theirs()
    a, b = [], []
    for _ in range(runs):
        if prepare:
            prepare()
        a.append(ours())
        if prepare:
            prepare()
        b.append(theirs())
    return Sample(n, a, b)


def growth(small, large):
    """The exponent k of time ~ n^k between two sizes."""
    if small.time <= 0 or large.n == small.n:
        return float("nan")
    return math.log(large.time / small.time) / math.log(large.n / small.n)


def report(title, tool, samples, goal="", today=""):
    """Prints one row: a line per size and the growth between sizes."""
    print("%s  (against %s)" % (title, tool))
    if today or goal:
        print("  today %s; goal %s" % (today or "-", goal or "-"))
    for s in samples:
        print("  n=%-9d zolhost %8.3f s %7.1f MB | %s %8.3f s %7.1f MB | time ratio %5.2f (%.2f-%.2f) "
              "memory ratio %5.2f" % (s.n, s.time, s.memory / 1024, tool, s.their_time, s.their_memory / 1024,
                                      s.ratio, s.low, s.high, s.memory / s.their_memory))
    for small, large in zip(samples, samples[1:]):
        print("  growth %d -> %d: n^%.2f" % (small.n, large.n, growth(small, large)))
    sys.stdout.flush()
