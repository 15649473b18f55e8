#!/usr/bin/env python3
"""zolhost opening an Explorer on a host folder of many files, whole process, against
`ls -l` on the same folder: the tool a user would run instead.

Makes the folder once (in the temporary folder), then runs both programs alternately,
RUNS times each, and prints the medians of their wall times and of their peak resident
sizes, and the module's ratios to `ls -l`.  The listing's cost is linear: a second folder
of a tenth of the files shows the time per file staying the same.

usage: folder_vs_ls.py ZOLHOST MODULE [FILES [RUNS]]
"""
import os
import statistics
import sys
import tempfile
import time


def make_folder(files):
    path = os.path.join(tempfile.gettempdir(), "zol-bench-ls-%d" % files)
    done = os.path.join(path, ".done")
    if not os.path.exists(done):
        os.makedirs(path, exist_ok=True)
        for i in range(files):
            with open(os.path.join(path, "file_%06d.txt" % ((i * 7919) % files)), "w") as f:
                f.write(str(i))
        open(done, "w").close()
    return path


def run(argv):
    """Wall seconds and peak resident KiB of one process, its output discarded."""
    start = time.monotonic()
    pid = os.fork()
    if pid == 0:
        devnull = os.open(os.devnull, os.O_WRONLY)
        os.dup2(devnull, 1)
        os.dup2(devnull, 2)
        os.execvp(argv[0], argv)
    _, status, usage = os.wait4(pid, 0)
    wall = time.monotonic() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("%s failed (status %d)" % (" ".join(argv), status))
    return wall, usage.ru_maxrss


def measure(zolhost, module, folder, runs):
    script = os.path.join(tempfile.gettempdir(), "zol-bench-ls-%d.zol" % os.getpid())
    with open(script, "w") as f:
        f.write("submit \"EXPROOT DIR='%s'\"\nclose\n" % folder.replace("'", "''"))
    ours, theirs = [], []
    try:
        for _ in range(runs):
            ours.append(run([zolhost, "--module", module, "--script", script]))
            theirs.append(run(["ls", "-l", folder]))
    finally:
        os.remove(script)
    median = lambda samples, i: statistics.median(s[i] for s in samples)
    return median(ours, 0), median(ours, 1), median(theirs, 0), median(theirs, 1)


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    zolhost, module = sys.argv[1], sys.argv[2]
    files = int(sys.argv[3]) if len(sys.argv) > 3 else 100000
    runs = int(sys.argv[4]) if len(sys.argv) > 4 else 7
    for n in (files // 10, files):
        t, m, lt, lm = measure(zolhost, module, make_folder(n), runs)
        print("%7d files: zolhost %.3f s %6.1f MB, ls -l %.3f s %6.1f MB; time ratio %.2f, memory ratio %.2f, "
              "%.2f us a file" % (n, t, m / 1024, lt, lm / 1024, t / lt, m / lm, 1e6 * t / n))


if __name__ == "__main__":
    main()
