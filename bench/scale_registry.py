#!/usr/bin/env python3
"""The registry editor and the Options window at scale, whole process against the tools a
user would run instead (bench/whole_process.py runs and reports each row):

- Export: the editor opened, a key of n subkeys (each with two values) selected, so that
  its value list fills, and exported to a file; against the sqlite3 program writing the
  same subtree from the same store to a file with one SELECT, and against awk reading the
  exported text and writing it out again.
- Find: the editor opened and a text that is nowhere searched for, the first search of the
  session, over keys, value names and value data of a registry of n such keys; against
  `grep -ci` on the exported text.
- Options Find: the Options window opened on n options and an option that does not exist
  searched for by name; against `grep -ci` on the options file.

Each data folder is made once in the run's data folders (bench/whole_process.py's
data_root), its store made by a first run that is not timed, and reused.

usage: scale_registry.py ZOLHOST MODULE [N [RUNS [SIZES]]]
   N: the larger size (100000); the smaller is a tenth of it; SIZES 3 adds 10 N.
"""
import hashlib
import json
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import whole_process  # noqa: E402

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ABSENT = "absent text"
# Bump when what the folders hold changes, so that old ones are made again.
LAYOUT = "3"


def seed_text(name):
    with open(os.path.join(SOURCE, "simhost", "data", name), encoding="utf-8") as f:
        return f.read()


def folder(kind, n, fill):
    """A data folder made once per kind, size and seed: FILL(path) writes its files."""
    stamp = hashlib.sha1((LAYOUT + seed_text("registry.zolxreg") + seed_text("options.json")).encode()).hexdigest()[:8]
    path = os.path.join(whole_process.data_root(), "zol-scale-%s-%d-%s" % (kind, n, stamp))
    done = os.path.join(path, ".done")
    if not os.path.exists(done):
        os.makedirs(path, exist_ok=True)
        fill(path)
        open(done, "w").close()
    return path


def write_registry(path, n):
    """The embedded seed and BIG, a key of the system registry with n subkeys of two values
    each, in no order, of either case."""
    with open(os.path.join(path, "registry.zolxreg"), "w", encoding="utf-8") as f:
        f.write(seed_text("registry.zolxreg"))
        f.write("\n[HKEY_SYSTEM_ROOT\\BIG]\n")
        for i in range(n):
            k = (i * 7919) % n
            f.write('[HKEY_SYSTEM_ROOT\\BIG\\%s_%06d]\n"Name"=string:"item number %d"\n"Count"=signed:%d\n'
                    % ("Key" if k % 2 else "setting", k, k, k))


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


def script(path, text):
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    return path


def quoted(text):
    return '"%s"' % text.replace("\\", "\\\\").replace('"', '\\"')


class Zolhost:
    def __init__(self, zolhost, module, data):
        self.zolhost, self.module, self.data = zolhost, module, data

    def __call__(self, script_path):
        return whole_process.run([self.zolhost, "--module", self.module, "--data", self.data, "--script", script_path])


def registry_rows(zolhost, module, n, runs, work):
    data = folder("registry", n, lambda p: write_registry(p, n))
    host = Zolhost(zolhost, module, data)
    exported = os.path.join(work, "big-%d.zolxreg" % n)  # what the tools read
    ours = os.path.join(work, "ours-%d.zolxreg" % n)  # what each timed export writes
    copy = os.path.join(work, "copy-%d.txt" % n)
    selected = os.path.join(work, "selected-%d.txt" % n)
    def export_to(target, name):
        return script(os.path.join(work, name), "\n".join([
            'submit "REGEDIT"',
            'node expand "ZOL_REGISTRY" "HKEY_SYSTEM_ROOT" in tree#1',
            'node select "ZOL_REGISTRY" "HKEY_SYSTEM_ROOT" "BIG" in tree#1',
            'command "REGEXPORT"',
            "choose %s" % quoted(target),
            'command "REGEND"', ""]))
    export = export_to(ours, "export-%d.zol" % n)
    find = script(os.path.join(work, "find-%d.zol" % n), "\n".join([
        'submit "REGEDIT"',
        'command "REGFIND"',
        "type %s in entry#1" % quoted(ABSENT),
        'press "Key names"', 'press "Value names"', 'press "Value data"',
        'press "Find"',
        'command "REGEND"', ""]))
    # The store is made (untimed), and the text the tools read is written.
    host(export_to(exported, "reference-%d.zol" % n))
    store = os.path.join(data, "registry.zoldb")
    select = ("WITH RECURSIVE t(id, path) AS (SELECT id, name FROM keys WHERE parent = -1 AND fold = CAST('BIG' AS BLOB) "
              "UNION ALL SELECT k.id, t.path || '\\' || k.name FROM keys k JOIN t ON k.parent = t.id) "
              "SELECT t.path, v.name, v.type, v.data FROM t LEFT JOIN vals v ON v.key = t.id "
              "ORDER BY upper(t.path), v.seq;")

    def remove_export():
        if os.path.exists(ours):
            os.remove(ours)

    sqlite = whole_process.alternate(n, lambda: host(export), lambda: whole_process.run(
        ["sqlite3", "-readonly", store, select], stdout=selected), runs, prepare=remove_export)
    # A reference that finds nothing times nothing: the names are kept as blobs.
    with open(selected, "rb") as f:
        if sum(1 for _ in f) < n:
            sys.exit("the sqlite3 SELECT did not read the subtree of BIG")
    awk = whole_process.alternate(n, lambda: host(export), lambda: whole_process.run(
        ["awk", "{ print }", exported], stdout=copy), runs, prepare=remove_export)
    grep = whole_process.alternate(n, lambda: host(find), lambda: whole_process.run(
        ["grep", "-ci", ABSENT, exported], ok=(1,)), runs)
    return sqlite, awk, grep


def options_row(zolhost, module, n, runs, work):
    data = folder("options", n, lambda p: write_options(p, n))
    host = Zolhost(zolhost, module, data)
    find = script(os.path.join(work, "options-%d.zol" % n), "\n".join([
        'submit "OPTIONS"',
        'node menu "Options" in tree#1',
        'pick "Find Option"',
        '"Find Option": type "NOSUCHOPTION" in entry#1',
        '"Find Option": press "OK"',
        "answer ok",
        "close", ""]))
    host(find)
    return whole_process.alternate(n, lambda: host(find), lambda: whole_process.run(
        ["grep", "-ci", "NOSUCHOPTION", os.path.join(data, "options.json")], ok=(1,)), runs)


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    zolhost, module = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    n = int(sys.argv[3]) if len(sys.argv) > 3 else 100000
    runs = int(sys.argv[4]) if len(sys.argv) > 4 else 7
    sizes = [n // 10, n] + ([10 * n] if len(sys.argv) > 5 and sys.argv[5] == "3" else [])
    with tempfile.TemporaryDirectory(prefix="zol-scale-registry-") as work:
        rows = [registry_rows(zolhost, module, size, runs, work) for size in sizes]
        whole_process.report("registry editor: select a key of n subkeys and export it", "sqlite3 SELECT",
                             [r[0] for r in rows], goal="<= 2x", today="11x at 100,000")
        whole_process.report("registry editor: select a key of n subkeys and export it", "awk",
                             [r[1] for r in rows], goal="<= 5x", today="42x at 100,000")
        whole_process.report("registry editor: Find of an absent text, first of the session, over n keys",
                             "grep -ci", [r[2] for r in rows], goal="<= 3x", today="24x at 100,000")
        whole_process.report("Options window: Find over n options", "grep -ci",
                             [options_row(zolhost, module, size, runs, work) for size in sizes],
                             goal="<= 2x", today="3.3x at 100,000")


if __name__ == "__main__":
    main()
