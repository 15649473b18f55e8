#!/usr/bin/env python3
"""Libraries of many members, whole process against whole process (bench/whole_process.py):

- start and end on a data folder of libraries of 1,000 empty members each (10, 100 and
  1,000 libraries), against the same on an empty data folder: the start must not grow
  with members no step uses;
- the first use of one library (an Explorer on it lists its members) against `ls -l` of
  its folder;
- DELETE of every member of a library, selected in its Explorer, against `rm -r` of the
  same files;
- COPYSELS of every member and PASTESELS DEST= into another library, the source window
  open as a user leaves it (its list and the selection it handed out held), against
  `cp -r`;
- the member selector's dialog opening a library and choosing a member type, and all
  types again, against `ls -l` of the folder;
- REFRESH of a library's Explorer, which reads its folder again: a session that lists the
  library and refreshes it R times, less one that only lists it, per REFRESH, against `ls`
  of the folder (the three alternated).

The data folders are made once, of empty member files, in the run's data folders
(bench/whole_process.py's data_root: ZOL_BENCH_DATA keeps them for the next run); a
delete's or a paste's targets are made anew before each run, untimed.

usage: scale_members.py ZOLHOST MODULE [RUNS [ROW..]]   (rows: start first delete paste selector refresh)
"""
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import whole_process as wp  # noqa: E402

MEMBERS_PER_LIBRARY = 1000


def make_files(folder, n, name="m%06d.zoldat"):
    os.makedirs(folder, exist_ok=True)
    for i in range(n):
        os.close(os.open(os.path.join(folder, name % i), os.O_CREAT | os.O_WRONLY, 0o644))


def kept_folder(name, fill):
    """A folder made once by FILL(path) and kept: made under another name, then renamed,
    so that a run stopped halfway leaves nothing that looks whole."""
    path = os.path.join(wp.data_root(), name)
    if not os.path.isdir(path):
        making = path + ".making"
        shutil.rmtree(making, ignore_errors=True)
        fill(making)
        os.rename(making, path)
    return path


def libraries_folder(libraries):
    def fill(path):
        for lib in range(libraries):
            make_files(os.path.join(path, "libraries", "lib%04d" % lib), MEMBERS_PER_LIBRARY)
    return kept_folder("zol-bench-members-%dx%d" % (libraries, MEMBERS_PER_LIBRARY), fill)


def one_library_folder(n):
    """A data folder whose library BIG holds n members (and OTH none)."""
    def fill(path):
        make_files(os.path.join(path, "libraries", "big"), n)
        os.makedirs(os.path.join(path, "libraries", "oth"))
    return kept_folder("zol-bench-library-%d" % n, fill)


class Work:
    """The scripts and scratch folders of one run of the benchmark."""

    def __init__(self, zolhost, module):
        self.zolhost, self.module = zolhost, module
        self.dir = tempfile.mkdtemp(prefix="zol-bench-scale-")

    def script(self, name, text):
        path = os.path.join(self.dir, name + ".zol")
        with open(path, "w") as f:
            f.write(text)
        return path

    def zolhost_run(self, data, script):
        return lambda: wp.run([self.zolhost, "--module", self.module, "--data", data, "--script", script])

    def close(self):
        shutil.rmtree(self.dir, ignore_errors=True)


def start_up(w, runs):
    empty = os.path.join(w.dir, "empty")
    os.makedirs(empty)
    nothing = w.script("nothing", "# start and end\n")
    samples = []
    for libraries in (10, 100, 1000):
        data = libraries_folder(libraries)
        samples.append(wp.alternate(libraries * MEMBERS_PER_LIBRARY, w.zolhost_run(data, nothing),
                                    w.zolhost_run(empty, nothing), runs, warm=True))
    wp.report("zolhost start and end, data folder of n members in libraries of 1,000", "an empty data folder",
              samples, goal="<= 2x in time and in memory, whatever n",
              today="16-27 s, 800-895 MB at 1,000,000 (1.4x ls -lR time, 69x its memory)")


def against_ls(w, script, runs, sizes):
    """SCRIPT on a library of n members against `ls -l` of its folder, at each size."""
    samples = []
    for n in sizes:
        data = one_library_folder(n)
        folder = os.path.join(data, "libraries", "big")
        samples.append(wp.alternate(n, w.zolhost_run(data, script), lambda: wp.run(["ls", "-l", folder]), runs,
                                    warm=True))
    return samples


def first_use(w, runs, sizes):
    samples = against_ls(w, w.script("list", 'submit "EXPROOT LIB=BIG"\nclose\n'), runs, sizes)
    wp.report("first use of a library of n members: its Explorer lists them", "ls -l", samples,
              goal="<= 1.5x in time, <= 3x in memory", today="start-up alone 4-6 s, 170 MB at 100,000")


def member_delete(w, runs, sizes):
    script = w.script("delete", 'submit "EXPROOT LIB=BIG"\ncommand "SELECT_ALL"\ncommand "DELETE"\nanswer ok\nclose\n')
    data = os.path.join(w.dir, "delete")
    folder = os.path.join(data, "libraries", "big")
    samples = []
    for n in sizes:
        def prepare(n=n):
            shutil.rmtree(data, ignore_errors=True)
            make_files(folder, n)
        def ours():
            timed = w.zolhost_run(data, script)()
            if os.listdir(folder):
                sys.exit("zolhost left members in %s" % folder)
            return timed
        samples.append(wp.alternate(n, ours, lambda: wp.run(["rm", "-r", folder]), runs, prepare))
    shutil.rmtree(data, ignore_errors=True)
    wp.report("DELETE of n selected members", "rm -r", samples, goal="<= 2x in time, <= 3x in memory",
              today="7.4-9.7x rm -r at 100,000, 7x its memory")


def member_paste(w, runs, sizes):
    script = w.script("paste", 'submit "EXPROOT LIB=BIG"\ncommand "SELECT_ALL"\ncommand "COPYSELS"\n'
                               'command "PASTESELS DEST=OTH"\nclose\n')
    samples = []
    for n in sizes:
        data = one_library_folder(n)
        source, target = os.path.join(data, "libraries", "big"), os.path.join(data, "libraries", "oth")
        copy = os.path.join(w.dir, "copy")

        def prepare():
            for folder in (target, copy):
                shutil.rmtree(folder, ignore_errors=True)
            os.makedirs(target)
        def ours(n=n, data=data, target=target):
            timed = w.zolhost_run(data, script)()
            if len(os.listdir(target)) != n:
                sys.exit("zolhost pasted %d of %d members into %s" % (len(os.listdir(target)), n, target))
            return timed
        samples.append(wp.alternate(n, ours, lambda: wp.run(["cp", "-r", source, copy]), runs, prepare))
        prepare()
        shutil.rmtree(copy, ignore_errors=True)
    wp.report("COPYSELS and PASTESELS DEST= of n members into another library, the source window open", "cp -r",
              samples, goal="<= 2x in time, <= 4x in memory", today="3.9x cp -r's memory at 100,000")


def selector(w, runs, sizes):
    script = w.script("selector", 'frame "Members" 24 80\ncontrol 0x2003 8220=1 8238=1 8204="Choose a member"\n'
                                  'activate "BIG" in list#1\nselect "Data table (DATA)" in choice#1\n'
                                  'select "All available types" in choice#1\n')
    samples = against_ls(w, script, runs, sizes)
    wp.report("the member selector: a library of n members opened, a type chosen, all types again", "ls -l",
              samples, goal="<= 1.5x in time, <= 3x in memory, linear",
              today="2.3x ls -l at 100,000, 6x its memory; choosing a type grows as n^1.3-1.4")


REFRESHES = 10


def member_refresh(w, runs, sizes):
    listed = w.script("listed", 'submit "EXPROOT LIB=BIG"\nclose\n')
    refreshed = w.script("refreshed", 'submit "EXPROOT LIB=BIG"\n' + 'command "REFRESH"\n' * REFRESHES + 'close\n')
    samples = []
    for n in sizes:
        data = one_library_folder(n)
        folder = os.path.join(data, "libraries", "big")
        once, again, ls = w.zolhost_run(data, listed), w.zolhost_run(data, refreshed), lambda: wp.run(["ls", folder])
        for warm in (once, again, ls):
            warm()
        ours, theirs = [], []
        for _ in range(runs):
            base, more, tool = once(), again(), ls()
            ours.append(((more[0] - base[0]) / REFRESHES, more[1]))
            theirs.append(tool)
        samples.append(wp.Sample(n, ours, theirs))
    wp.report("REFRESH of a library of n members in its Explorer (per REFRESH: %d of them less none)" % REFRESHES,
              "ls", samples, goal="about one read of the folder: a few times ls, linear",
              today="first measured with this row")


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    zolhost, module = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    sizes = (1000, 10000, 100000)
    rows = {"start": lambda w: start_up(w, runs), "first": lambda w: first_use(w, runs, sizes),
            "delete": lambda w: member_delete(w, runs, sizes), "paste": lambda w: member_paste(w, runs, sizes),
            "selector": lambda w: selector(w, runs, sizes), "refresh": lambda w: member_refresh(w, runs, sizes)}
    chosen = sys.argv[4:] or list(rows)
    if any(r not in rows for r in chosen):
        sys.exit(__doc__)
    w = Work(zolhost, module)
    try:
        for row in chosen:
            rows[row](w)
    finally:
        w.close()


if __name__ == "__main__":
    main()
