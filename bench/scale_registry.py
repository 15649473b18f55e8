#!/usr/bin/env python3
"""The registry editor and the Options window at scale, whole process against the tools a
user would run instead, or against the same work on a smaller registry
(bench/whole_process.py runs and reports each row).

Two registries hold the same key, HKEY_SYSTEM_ROOT\\BIG: 100,000 subkeys of two values
each, made in no order, of either case.  The small one is the embedded seed and BIG (about
100,000 keys); the large one adds REST, 900 keys of 1,000 subkeys of two values each, half
of them in each layer (about 1,000,000 keys).  The cost of working on BIG must follow BIG:

- Expand a root: the editor opened and HKEY_SYSTEM_ROOT expanded, its children shown with
  whether each has subkeys; against the sqlite3 program listing them so from the same
  store, on both registries.
- Show, expand, select and export BIG on the large registry against the same on the small
  one, time and peak memory: BIG shown (the root expanded), BIG expanded (its subkeys in
  the tree), BIG selected (its subkeys in the value list), BIG selected and exported to a
  file.
- Export: BIG selected and exported; against the sqlite3 program writing the same subtree
  from the same store with one SELECT, and against awk reading the exported text and
  writing it out again, on both registries.
- Find: the editor opened and a text that is nowhere searched for, the first search of the
  session, over keys, value names and value data of each registry; against `grep -ci` on
  the registry's text.  The work is the whole registry.
- Options Find: the Options window opened on n options and an option that does not exist
  searched for by name; against `grep -ci` on the options file.

The data folders (about 300 MB, most of it the large registry) are made in the run's data
folders (bench/whole_process.py's data_root: a folder of the run's own, removed at its end,
or the one ZOL_BENCH_DATA names, kept for the next run while their layout stays); each store is made by a run that is not
timed.
Prints the load average before and after.

usage: [ZOL_BENCH_DATA=DIR] scale_registry.py ZOLHOST MODULE [RUNS]
"""
import contextlib
import fcntl
import hashlib
import json
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import whole_process  # noqa: E402

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ABSENT = "absent text"
# Bump when what the folders hold changes, so that old ones are made again.
LAYOUT = "4"
BIG = 100000
SIZES = (100000, 1000000)  # the registries, by their number of keys
OPTIONS = (10000, 100000)


def seed_text(name):
    with open(os.path.join(SOURCE, "simhost", "data", name), encoding="utf-8") as f:
        return f.read()


class Folders:
    """Where the data folders are: the caller's folder, kept, or one of the run's own."""

    def __init__(self, zolhost, module):
        self.zolhost, self.module = zolhost, module
        self.root = whole_process.data_root()
        self.kept = bool(os.environ.get("ZOL_BENCH_DATA"))

    def get(self, kind, n, fill):
        """A data folder made once per kind, size and seed: FILL(path) writes its files, and
        a first run, untimed, makes its stores.  It is made under another name and then
        renamed, under a lock, so that a run stopped halfway, or another run on the same
        folder, never finds one half made."""
        stamp = hashlib.sha1((LAYOUT + seed_text("registry.zolxreg") + seed_text("options.json")).encode())
        path = os.path.join(self.root, "zol-scale-%s-%d-%s" % (kind, n, stamp.hexdigest()[:8]))
        with open(os.path.join(self.root, ".lock"), "w") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            if not os.path.isdir(path):
                making = path + ".making"
                shutil.rmtree(making, ignore_errors=True)
                os.makedirs(making)
                fill(making)
                nothing = os.path.join(making, "nothing.zol")
                with open(nothing, "w") as f:
                    f.write("# start and end\n")
                whole_process.run([self.zolhost, "--module", self.module, "--data", making, "--script", nothing])
                os.remove(nothing)
                os.rename(making, path)
        return path

    def close(self):
        if not self.kept:
            shutil.rmtree(self.root, ignore_errors=True)


def write_registry(path, keys):
    """The embedded seed, BIG, and REST up to about KEYS keys."""
    with open(os.path.join(path, "registry.zolxreg"), "w", encoding="utf-8") as f:
        f.write(seed_text("registry.zolxreg"))
        f.write("\n[HKEY_SYSTEM_ROOT\\BIG]\n")
        for i in range(BIG):
            k = (i * 7919) % BIG
            f.write('[HKEY_SYSTEM_ROOT\\BIG\\%s_%06d]\n"Name"=string:"item number %d"\n"Count"=signed:%d\n'
                    % ("Key" if k % 2 else "setting", k, k, k))
        for g in range((keys - BIG) // 1000):
            root = "HKEY_USER_ROOT" if g % 2 else "HKEY_SYSTEM_ROOT"
            f.write("[%s\\REST\\G%04d]\n" % (root, g))
            for i in range(999):
                f.write('[%s\\REST\\G%04d\\K%04d]\n"Name"=string:"rest %d %d"\n"Count"=signed:%d\n' % (root, g, i, g, i, i))


def write_options(path, n):
    """The embedded options and a group of n more in subgroups of 100, an option a line as
    the embedded file has them."""
    with open(os.path.join(SOURCE, "simhost", "data", "options.json"), encoding="utf-8") as f:
        options = json.load(f)
    subgroups = []
    for g in range(max(1, n // 100)):
        lines = [json.dumps({"name": "OPT%07d" % (g * 100 + i), "type": "number", "description": [633, 100],
                             "min": 0, "max": 1000, "default": i}) for i in range(min(100, n - g * 100))]
        subgroups.append('{"name": "BULK%d", "label": "Bulk %d", "description": "Many options", "options": [\n%s]}'
                         % (g, g, ",\n".join(lines)))
    groups = [json.dumps(g) for g in options["groups"]]
    groups.append('{"name": "BULK", "label": "Bulk", "description": "Many options", "groups": [\n%s]}'
                  % ",\n".join(subgroups))
    with open(os.path.join(path, "options.json"), "w", encoding="utf-8") as f:
        f.write('{"groups": [\n%s\n]}\n' % ",\n".join(groups))


def quoted(text):
    return '"%s"' % text.replace("\\", "\\\\").replace('"', '\\"')


class Work:
    """The scripts and the files the runs write, in a folder of the run's own."""

    def __init__(self, folders, work):
        self.folders, self.dir = folders, work

    def script(self, name, lines):
        path = os.path.join(self.dir, name + ".zol")
        with open(path, "w", encoding="utf-8") as f:
            f.write("\n".join(lines + [""]))
        return path

    def zolhost(self, data, script, before=None):
        """A timed run of SCRIPT on DATA; BEFORE(), when given, runs first, untimed."""
        def run():
            if before:
                before()
            return whole_process.run([self.folders.zolhost, "--module", self.folders.module, "--data", data,
                                      "--script", script])
        return run


SHOW = ['submit "REGEDIT"', 'node expand "ZOL_REGISTRY" "HKEY_SYSTEM_ROOT" in tree#1']
EXPAND = SHOW + ['node expand "ZOL_REGISTRY" "HKEY_SYSTEM_ROOT" "BIG" in tree#1']
SELECT = SHOW + ['node select "ZOL_REGISTRY" "HKEY_SYSTEM_ROOT" "BIG" in tree#1']
END = ['command "REGEND"']


def export_lines(target):
    return SELECT + ['command "REGEXPORT"', "choose %s" % quoted(target)] + END


def sqlite(store, sql, stdout=None):
    return lambda: whole_process.run(["sqlite3", "-readonly", store, sql], stdout=stdout)


ROOT_CHILDREN = ("SELECT k.name, EXISTS (SELECT 1 FROM keys c WHERE c.parent = k.id) FROM keys k "
                 "WHERE k.parent = -1 ORDER BY k.fold;")
BIG_SUBTREE = ("WITH RECURSIVE t(id, path) AS (SELECT id, name FROM keys WHERE parent = -1 AND fold = CAST('BIG' AS BLOB) "
               "UNION ALL SELECT k.id, t.path || '\\' || k.name FROM keys k JOIN t ON k.parent = t.id) "
               "SELECT t.path, v.name, v.type, v.data FROM t LEFT JOIN vals v ON v.key = t.id "
               "ORDER BY upper(t.path), v.seq;")


def registry_rows(w, runs):
    data = {n: w.folders.get("registry", n, lambda p, n=n: write_registry(p, n)) for n in SIZES}
    store = {n: os.path.join(data[n], "registry.zoldb") for n in SIZES}
    ours = os.path.join(w.dir, "ours.zolxreg")  # what each timed export writes

    def remove_export():
        if os.path.exists(ours):
            os.remove(ours)

    show, expand, select = (w.script(name, lines + END)
                            for name, lines in (("show", SHOW), ("expand", EXPAND), ("select", SELECT)))
    export = w.script("export", export_lines(ours))
    rows = {"root": [], "same": [], "sqlite": [], "awk": [], "find": []}
    for n in SIZES:
        rows["root"].append(whole_process.alternate(n, w.zolhost(data[n], show), sqlite(store[n], ROOT_CHILDREN), runs,
                                                    warm=True))
    small, large = SIZES
    for name, script in (("show", show), ("expand", expand), ("select", select), ("export", export)):
        rows["same"].append((name, whole_process.alternate(large, w.zolhost(data[large], script, remove_export),
                                                           w.zolhost(data[small], script, remove_export), runs,
                                                           warm=True)))
    find = w.script("find", ['submit "REGEDIT"', 'command "REGFIND"', "type %s in entry#1" % quoted(ABSENT),
                             'press "Key names"', 'press "Value names"', 'press "Value data"', 'press "Find"'] + END)
    for n in SIZES:
        # The text the tools read: BIG as the editor exports it, and the whole registry.
        exported = os.path.join(w.dir, "big-%d.zolxreg" % n)
        w.zolhost(data[n], w.script("reference-%d" % n, export_lines(exported)))()
        selected = os.path.join(w.dir, "selected-%d.txt" % n)
        rows["sqlite"].append(whole_process.alternate(n, w.zolhost(data[n], export, remove_export),
                                                      sqlite(store[n], BIG_SUBTREE, stdout=selected), runs))
        # A reference that finds nothing times nothing: the names are kept as blobs.
        with open(selected, "rb") as f:
            if sum(1 for _ in f) < BIG:
                sys.exit("the sqlite3 SELECT did not read the subtree of BIG")
        copy = os.path.join(w.dir, "copy.txt")
        rows["awk"].append(whole_process.alternate(n, w.zolhost(data[n], export, remove_export),
                                                   lambda: whole_process.run(["awk", "{ print }", exported],
                                                                             stdout=copy), runs))
        registry = os.path.join(data[n], "registry.zolxreg")
        rows["find"].append(whole_process.alternate(n, w.zolhost(data[n], find), lambda: whole_process.run(
            ["grep", "-ci", ABSENT, registry], ok=(1,)), runs, warm=True))
    return rows


def options_row(w, runs):
    find = w.script("options", ['submit "OPTIONS"', 'node menu "Options" in tree#1', 'pick "Find Option"',
                                '"Find Option": type "NOSUCHOPTION" in entry#1', '"Find Option": press "OK"',
                                "answer ok", "close"])
    samples = []
    for n in OPTIONS:
        data = w.folders.get("options", n, lambda p, n=n: write_options(p, n))
        samples.append(whole_process.alternate(n, w.zolhost(data, find), lambda: whole_process.run(
            ["grep", "-ci", "NOSUCHOPTION", os.path.join(data, "options.json")], ok=(1,)), runs, warm=True))
    return samples


def load():
    return "load average %.2f %.2f %.2f" % os.getloadavg()


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    zolhost, module = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 7
    print("registry and options rows: %s" % load())
    folders = Folders(zolhost, module)
    with contextlib.ExitStack() as stack:
        stack.callback(folders.close)
        work = stack.enter_context(tempfile.TemporaryDirectory(prefix="zol-scale-registry-"))
        w = Work(folders, work)
        rows = registry_rows(w, runs)
        whole_process.report("registry editor: expand a root (HKEY_SYSTEM_ROOT) of a registry of n keys",
                             "sqlite3 listing its children", rows["root"], goal="<= 2x",
                             today="8.6x time, 40x memory at 1,000,000")
        for name, sample in rows["same"]:
            whole_process.report("registry editor: %s BIG (100,000 subkeys) in a registry of n keys" % name,
                                 "the same in a registry of 100,000 keys", [sample],
                                 goal="<= 1.3x in time and in memory")
        whole_process.report("registry editor: select BIG (100,000 subkeys) and export it, registry of n keys",
                             "sqlite3 SELECT", rows["sqlite"], goal="<= 2x", today="2.5x at 1,000,000")
        whole_process.report("registry editor: select BIG (100,000 subkeys) and export it, registry of n keys",
                             "awk", rows["awk"], goal="<= 5x")
        whole_process.report("registry editor: Find of an absent text, first of the session, over n keys",
                             "grep -ci", rows["find"], goal="<= 3x")
        whole_process.report("Options window: Find over n options", "grep -ci", options_row(w, runs),
                             goal="<= 2x", today="3.3x at 100,000")
    print("registry and options rows: %s" % load())


if __name__ == "__main__":
    main()
