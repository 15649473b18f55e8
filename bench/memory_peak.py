#!/usr/bin/env python3
"""Peak memory of zolhost on a data folder with a large member, against an empty one.

Members are read when first used, so what a library holds must not show in the peak
resident size of a run that does not use it; a catalog is checked at start one entry at
a time.  Prints the peaks and their ratios; exits nonzero when a large folder costs more
than LIMIT_MB over the empty one.

usage: memory_peak.py ZOLHOST MODULE [MEMBER_MB [CATALOG_MB]]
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


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    zolhost, module = sys.argv[1], sys.argv[2]
    member_mb = int(sys.argv[3]) if len(sys.argv) > 3 else 300
    catalog_mb = int(sys.argv[4]) if len(sys.argv) > 4 else 50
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
        with open(os.path.join(catalog, "libraries", "big", "huge.zolcat"), "w") as f:
            f.write('{"entries": [')
            lines = ",".join(['"data line of a source entry"'] * 1000)
            entry = '{"name": "E%d", "type": "SOURCE", "lines": [' + lines + "]}"
            size, n = 0, 0
            while size < catalog_mb << 20:
                text = ("," if n else "") + entry % n
                f.write(text)
                size += len(text)
                n += 1
            f.write("]}\n")

        base = peak_kb(zolhost, module, empty, script)
        print(f"peak RSS, empty data folder:       {base / 1024:8.1f} MB")
        failed = False
        for label, folder in ((f"a {member_mb} MB member", large), (f"a {catalog_mb} MB catalog", catalog)):
            peak = peak_kb(zolhost, module, folder, script)
            over_mb = (peak - base) / 1024
            print(f"peak RSS, {label + ':':24} {peak / 1024:8.1f} MB   ratio {peak / base:.3f}, "
                  f"{over_mb:+.1f} MB (limit {LIMIT_MB} MB)")
            failed = failed or over_mb > LIMIT_MB
        if failed:
            sys.exit(1)
    finally:
        shutil.rmtree(root)


if __name__ == "__main__":
    main()
