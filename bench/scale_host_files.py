#!/usr/bin/env python3
"""Host folders as a user works them, whole process against whole process
(bench/whole_process.py):

- an Explorer opened on a folder of n empty files and n/10 empty folders, and closed
  again (the folder listed, its rows and its folders' items made, and all of it left),
  against `ls -l` of the folder: the cost follows what is listed, files and folders
  alike (4,000 and 40,000 files);
- DELETE of every file of a folder of n empty files: zolhost starts, opens an Explorer on
  the folder (which lists every file with its size and date, as `ls -l` does), selects
  every row, types DELETE, confirms, and ends, each removed file announced to the window,
  against `rm -r` of an equal folder;
- DELETE of a folder tree of n empty files, a thousand to a folder, which the Explorer
  lists as one row: confirmed, and its question whether to delete it with everything in
  it answered yes, the tree goes by the walk that descends from the folders it holds.

A folder to delete is made anew, untimed, before each run of either; the folder opened
is made once.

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


def make_folders(folder, n):
    """N empty files and N/10 empty folders."""
    make_files(folder, n)
    for i in range(n // 10):
        os.mkdir(os.path.join(folder, "folder_%06d" % i))


def open_row(zolhost, module, runs, sizes, work):
    """The samples of an Explorer opened on a folder of n files and n/10 folders and
    closed, against `ls -l` of the folder."""
    samples = []
    for n in sizes:
        folder = os.path.join(work, "open_%d" % n)
        make_folders(folder, n)
        script = os.path.join(work, "open_%d.zol" % n)
        with open(script, "w") as f:
            f.write("submit \"EXPROOT DIR='%s'\"\nclose\n" % folder.replace("'", "''"))
        samples.append(wp.alternate(n, lambda: wp.run([zolhost, "--module", module, "--script", script]),
                                    lambda: wp.run(["ls", "-l", folder]), runs, warm=True))
        shutil.rmtree(folder, ignore_errors=True)
    return samples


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
        wp.report("an Explorer opened and closed on n host files and n/10 folders", "ls -l",
                  open_row(zolhost, module, runs, [n * 4 // 10 for n in sizes if n >= 10000], work),
                  goal="<= 2x in time at 40,000 files, growth near n^1",
                  today="0.75-0.83x ls -l at 40,000 (pairs 0.5-1.3) on a machine loaded 4x over, growing as "
                        "`ls -l` does between sizes (was 7.7 s, growing as files x folders)")
        wp.report("DELETE of n selected host files, the folder opened first", "rm -r",
                  delete_row(zolhost, module, runs, sizes, work, make_files, ["ok"]),
                  goal="<= 1.5x in time at every size, on a quiet machine as on a loaded one",
                  today="1.3-1.4x rm -r at 100,000 (medians of 7 and 11 alternated rounds, pairs 0.5-2.9) on a "
                        "machine loaded 4x over; the user time 15% less than before (0.72 s against 0.84 s, "
                        "rm -r's 0.27 s)")
        wp.report("DELETE of a folder tree of n host files", "rm -r",
                  delete_row(zolhost, module, runs, sizes, work, make_tree, ["ok", "yes"]),
                  goal="<= 1.5x in time at every size, and no more than the walk by path took",
                  today="1.2x rm -r at 100,000 on a machine loaded 4x over (the walk by path 1.1x)")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
