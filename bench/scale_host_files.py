#!/usr/bin/env python3
"""DELETE of every file of a host folder, whole process against whole process
(bench/whole_process.py): zolhost opens an Explorer on a folder of n empty files, selects
every row, types DELETE and confirms, against `rm -r` of an equal folder.  Then DELETE of
a folder tree of n empty files, a thousand to a folder, which the Explorer lists as one
row: confirmed, and its question whether to delete it with everything in it answered
yes, the tree goes by the walk that descends from the folders it holds.  The folder is
made anew, untimed, before each run of either.

usage: scale_host_files.py ZOLHOST MODULE [RUNS [SIZES..]]
"""
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import whole_process as wp  # noqa: E402


def make_files(folder, n):
    os.makedirs(folder, exist_ok=True)
    for i in range(n):
        os.close(os.open(os.path.join(folder, "file_%06d.txt" % i), os.O_CREAT | os.O_WRONLY, 0o644))


def make_tree(folder, n):
    os.makedirs(folder)
    for start in range(0, n, 1000):
        make_files(os.path.join(folder, "part_%06d" % start), min(1000, n - start))


def delete_row(zolhost, module, runs, sizes, work, make, answers):
    """The samples of DELETE of what MAKE(target, n) puts in the folder the Explorer shows,
    every row selected and the ANSWERS given, against `rm -r` of the same."""
    folder = os.path.join(work, "files")
    target = os.path.join(folder, "tree") if make is make_tree else folder
    script = os.path.join(work, "delete.zol")
    with open(script, "w") as f:
        f.write("submit \"EXPROOT DIR='%s'\"\ncommand \"SELECT_ALL\"\ncommand \"DELETE\"\n%sclose\n"
                % (folder.replace("'", "''"), "".join("answer %s\n" % a for a in answers)))
    samples = []
    for n in sizes:
        def prepare(n=n):
            shutil.rmtree(folder, ignore_errors=True)
            os.makedirs(folder)
            make(target, n)
        def ours():
            timed = wp.run([zolhost, "--module", module, "--script", script])
            if os.path.exists(target) and os.listdir(target):
                sys.exit("zolhost left files in %s" % target)
            return timed
        theirs = lambda: wp.run(["rm", "-r", target])
        samples.append(wp.alternate(n, ours, theirs, runs, prepare))
    return samples


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    zolhost, module = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    sizes = [int(a) for a in sys.argv[4:]] or [1000, 10000, 100000]
    work = tempfile.mkdtemp(prefix="zol-bench-files-")
    try:
        wp.report("DELETE of n selected host files", "rm -r",
                  delete_row(zolhost, module, runs, sizes, work, make_files, ["ok"]),
                  goal="<= 1.5x in time at every size", today="1.1-1.2x rm -r at 100,000 on a machine loaded 2x over")
        wp.report("DELETE of a folder tree of n host files", "rm -r",
                  delete_row(zolhost, module, runs, sizes, work, make_tree, ["ok", "yes"]),
                  goal="<= 1.5x in time at every size, and no more than the walk by path took",
                  today="1.2x rm -r at 100,000 on a machine loaded 4x over (the walk by path 1.1x)")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
