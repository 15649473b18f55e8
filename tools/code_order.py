#!/usr/bin/env python3
"""Writes the lists of functions that zolhost and the module run in everyday work, which the
linker places first, together, in each one's code (tools/zolhost/code_order.txt and
module/code_order.txt).  Run scattered over the whole code, those functions keep every 64 KB
of it in memory, since the kernel maps a file's pages around each one first used; placed
together, a start keeps about a third as much.

The work: on a library of 1,000 members its first use, DELETE, COPYSELS with PASTESELS and
the member selector, a DELETE of host files, the registry editor's export and Find, the
Options window's Find, and the example tour.  Each runs under callgrind, whose
record names every function that ran.  A list gone stale costs only memory: the linker
skips names it no longer finds.

usage: code_order.py ZOLHOST MODULE        (needs valgrind; run from anywhere)
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LISTS = {"zolhost": os.path.join(ROOT, "tools", "zolhost", "code_order.txt"),
         "libzolzu2.so": os.path.join(ROOT, "module", "code_order.txt")}
HEADER = ("# Functions placed first in this program's code, in this order: the ones its everyday\n"
          "# work runs (made by tools/code_order.py; names it no longer finds are skipped).\n")


def make_files(folder, n, name):
    os.makedirs(folder, exist_ok=True)
    for i in range(n):
        os.close(os.open(os.path.join(folder, name % i), os.O_CREAT | os.O_WRONLY, 0o644))


def workloads(work):
    """(name, data folder or None, script text) of each run."""
    data = os.path.join(work, "data")
    make_files(os.path.join(data, "libraries", "big"), 1000, "m%06d.zoldat")
    os.makedirs(os.path.join(data, "libraries", "oth"))
    files = os.path.join(work, "files")
    make_files(files, 200, "file_%06d.txt")
    with open(os.path.join(ROOT, "examples", "tour.zol")) as f:
        tour = f.read()
    export = os.path.join(work, "export.zolxreg")
    return [
        ("list", data, 'submit "EXPROOT LIB=BIG"\nclose\n'),
        ("paste", data, 'submit "EXPROOT LIB=BIG"\ncommand "SELECT_ALL"\ncommand "COPYSELS"\nclose\n'
                        'submit "EXPROOT LIB=OTH"\ncommand "PASTESELS"\nclose\n'),
        ("selector", data, 'frame "Members" 24 80\ncontrol 0x2003 8220=1 8238=1 8204="Choose a member"\n'
                           'activate "BIG" in list#1\nselect "Data table (DATA)" in choice#1\n'
                           'select "All available types" in choice#1\n'),
        ("delete", data, 'submit "EXPROOT LIB=BIG"\ncommand "SELECT_ALL"\ncommand "DELETE"\nanswer ok\nclose\n'),
        ("files", None, "submit \"EXPROOT DIR='%s'\"\ncommand \"SELECT_ALL\"\ncommand \"DELETE\"\nanswer ok\nclose\n"
                        % files.replace("'", "''")),
        ("registry", None, "\n".join([
            'submit "REGEDIT"', 'node expand "ZOL_REGISTRY" "HKEY_SYSTEM_ROOT" in tree#1',
            'node select "ZOL_REGISTRY" "HKEY_SYSTEM_ROOT" in tree#1', 'command "REGEXPORT"',
            'choose "%s"' % export.replace('"', '""'), 'command "REGFIND"', 'type "nosuchtext" in entry#1',
            'press "Key names"', 'press "Value names"', 'press "Value data"', 'press "Find"',
            'command "REGEND"', ""])),
        ("options", None, "\n".join([
            'submit "OPTIONS"', 'node menu "Options" in tree#1', 'pick "Find Option"',
            '"Find Option": type "NOSUCHOPTION" in entry#1', '"Find Option": press "OK"', "answer ok",
            "close", ""])),
        ("tour", None, tour),
    ]


def functions_run(record):
    """(object's file name, function) of each function with a cost in a callgrind record."""
    names = {"ob": {}, "fn": {}}
    ran, obj = [], None
    for line in open(record, errors="replace"):
        m = re.match(r"^(c?)(ob|fn)=\((\d+)\)(?: (.*))?$", line.rstrip("\n"))
        if not m:
            continue
        kind, number, name = m.group(2), m.group(3), m.group(4)
        if name is not None:
            names[kind][number] = name
        if m.group(1):
            continue
        if kind == "ob":
            obj = os.path.basename(names["ob"].get(number, ""))
        elif obj in LISTS:
            # A recursive call's level is marked after its name ('2): the function is one.
            ran.append((obj, re.sub(r"'\d+$", "", names["fn"].get(number, ""))))
    return ran


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    zolhost, module = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    work = tempfile.mkdtemp(prefix="zol-code-order-")
    uses = {obj: {} for obj in LISTS}  # function: the number of runs it ran in
    try:
        for name, data, text in workloads(work):
            script = os.path.join(work, name + ".zol")
            with open(script, "w") as f:
                f.write(text)
            record = os.path.join(work, name + ".callgrind")
            command = ["valgrind", "--tool=callgrind", "--demangle=no", "--callgrind-out-file=" + record,
                       zolhost, "--module", module, "--script", script]
            if data:
                command += ["--data", data]
            subprocess.run(command, cwd=work, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
            for obj, function in dict.fromkeys(functions_run(record)):
                if function and not function.startswith("0x"):
                    uses[obj][function] = uses[obj].get(function, 0) + 1
            print("%s: %s" % (name, ", ".join("%d in %s" % (len(v), k) for k, v in uses.items())))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    # What most runs share comes first, so that each run's functions lie close together;
    # among equals by name, which keeps a class's functions together and the lists stable.
    for obj, path in LISTS.items():
        order = sorted(uses[obj], key=lambda function: (-uses[obj][function], function))
        with open(path, "w") as f:
            f.write(HEADER + "".join(function + "\n" for function in order))


if __name__ == "__main__":
    main()
