#!/usr/bin/env python3
"""Peak memory of zolhost on a data folder with a large member, against an empty one.

Members are read when first used, so what a library holds must not show in the peak
resident size of a run that does not use it; a catalog's seed is taken into its
database at start one entry at a time.  A run of one SOURCE entry of a large catalog
(which writes its LOG and OUTPUT entries) costs no more than twice the catalog's largest
entry over the same run in a catalog that holds only that entry.  Prints the peaks and
their ratios; exits nonzero when a limit is passed.

usage: memory_peak.py ZOLHOST MODULE [MEMBER_MB [CATALOG_MB [RUN_CATALOG_MB]]]
"""
import os
import shutil
import sys
import tempfile

LIMIT_MB = 10


def peak_kb(zolhost, module, data, script):
    """Peak resident size of one zolhost run, in KiB (from the kernel's accounting)."""
    pid = os.fork()
    if pid == 0:
        devnull = os.open(os.devnull, os.O_WRONLY)
        os.dup2(devnull, 1)
        os.dup2(devnull, 2)
        os.execv(zolhost, [zolhost, "--module", module, "--data", data, "--script", script])
    _, status, usage = os.wait4(pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"zolhost failed on {data} (status {status})")
    return usage.ru_maxrss


def fill(path, megabytes, text):
    chunk = (text * (1 << 20 // len(text) + 1))[: 1 << 20]
    with open(path, "w") as f:
        for _ in range(megabytes):
            f.write(chunk)


def write_catalog(path, megabytes, entry_lines=1000):
    """A JSON catalog of SOURCE entries E0, E1, ... of `entry_lines` lines; the size of
    its largest entry."""
    lines = ",".join(['"data line of a source entry"'] * entry_lines)
    entry = '{"name": "E%d", "type": "SOURCE", "lines": [' + lines + "]}"
    with open(path, "w") as f:
        f.write('{"entries": [')
        size, n = 0, 0
        while size < megabytes << 20 or n == 0:
            text = ("," if n else "") + entry % n
            f.write(text)
            size += len(text)
            n += 1
        f.write("]}\n")
    return len(entry % (n - 1))


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    zolhost, module = sys.argv[1], sys.argv[2]
    member_mb = int(sys.argv[3]) if len(sys.argv) > 3 else 300
    catalog_mb = int(sys.argv[4]) if len(sys.argv) > 4 else 50
    run_mb = int(sys.argv[5]) if len(sys.argv) > 5 else 25
    root = tempfile.mkdtemp(prefix="zol-memory-")
    try:
        script = os.path.join(root, "run.zol")
        with open(script, "w") as f:
            f.write("info\n")
        empty = os.path.join(root, "empty")
        os.makedirs(os.path.join(empty, "libraries", "big"))
        large = os.path.join(root, "large")
        os.makedirs(os.path.join(large, "libraries", "big"))
        fill(os.path.join(large, "libraries", "big", "huge.zoldat"), member_mb, "data line\n")

        catalog = os.path.join(root, "catalog")
        os.makedirs(os.path.join(catalog, "libraries", "big"))
        write_catalog(os.path.join(catalog, "libraries", "big", "huge.zolcat"), catalog_mb)

        # A SOURCE run: in a large catalog, and in one that holds only the entry it runs.
        run_script = os.path.join(root, "source.zol")
        with open(run_script, "w") as f:
            f.write('call 31 null "BIG     " name:HUGE name:E0\n')
        runs = {}
        for label, megabytes in (("small", 0), ("large", run_mb)):
            folder = os.path.join(root, "run-" + label)
            os.makedirs(os.path.join(folder, "libraries", "big"))
            runs[label] = (folder, write_catalog(os.path.join(folder, "libraries", "big", "huge.zolcat"), megabytes))
            # The first run takes the seed in; the second is the one measured.
            peak_kb(zolhost, module, folder, script)

        base = peak_kb(zolhost, module, empty, script)
        print(f"peak RSS, empty data folder:       {base / 1024:8.1f} MB")
        failed = False
        for label, folder in ((f"a {member_mb} MB member", large), (f"a {catalog_mb} MB catalog", catalog)):
            peak = peak_kb(zolhost, module, folder, script)
            over_mb = (peak - base) / 1024
            print(f"peak RSS, {label + ':':24} {peak / 1024:8.1f} MB   ratio {peak / base:.3f}, "
                  f"{over_mb:+.1f} MB (limit {LIMIT_MB} MB)")
            failed = failed or over_mb > LIMIT_MB
        small = peak_kb(zolhost, module, runs["small"][0], run_script)
        large = peak_kb(zolhost, module, runs["large"][0], run_script)
        entry_kb = runs["large"][1] / 1024
        over_kb = large - small
        print(f"peak RSS, SOURCE run, one entry:  {small / 1024:8.1f} MB")
        print(f"peak RSS, SOURCE run, {run_mb} MB:     {large / 1024:8.1f} MB   ratio {large / small:.3f}, "
              f"{over_kb / 1024:+.1f} MB (limit twice the largest entry, {2 * entry_kb / 1024:.1f} MB)")
        failed = failed or over_kb > 2 * entry_kb
        if failed:
            sys.exit(1)
    finally:
        shutil.rmtree(root)


if __name__ == "__main__":
    main()
