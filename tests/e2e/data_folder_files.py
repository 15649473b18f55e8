"""The files the host reads in a data folder are read as what they are: a fifo or a link
at the name of its own records (a library's .library.json, filerefs.json), of a store's
journal (registry.zoldb-journal, a catalog's -journal) or of a catalog's seed is refused
and named on standard error, never waited on and never followed, and the session goes on
(a registry it cannot trust stops it, as any store of the kind does).  A seed's entry that
the store does not keep is named too.  Should a fifo be waited on after all, the session
is stopped and the case fails: the check is on what zolhost printed."""
import os
import subprocess
import sys
import tempfile

zolhost, module = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
failures = []
# A safety net only, far past what a session takes: a hang fails its case, not the run.
HANG = 120

SELECT_SHAPES = ('frame "Members" 24 80\ncontrol 0x2003 8220=1 8238=1\nactivate "SALES" in list#1\n'
                 'select "SHAPES" in list#1\npress "Open"\nget control#1 8214\n')


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


def session(data, script):
    try:
        run = subprocess.run([zolhost, "--module", module, "--data", data], input=script, capture_output=True,
                             text=True, timeout=HANG)
        return run.returncode, run.stdout, run.stderr
    except subprocess.TimeoutExpired as e:
        # What it printed before it was stopped comes as bytes.
        return None, (e.stdout or b"").decode(errors="replace"), (e.stderr or b"").decode(errors="replace")


def fifo(path):
    if os.path.lexists(path):
        os.remove(path)
    os.mkfifo(path)


def link(path, target):
    os.symlink(target, path)


# Each case: what the folder holds first, a session that makes its stores (or none), what
# is then put at a name, the session's steps, its exit code and what it must print.
CASES = [
    ("a fifo at a library's settings", None, lambda d: fifo(d + "/libraries/sales/.library.json"),
     'submit "EXPROOT LIB=SALES"\nshow\nclose\n', 0,
     ["libraries/sales/.library.json: cannot be read: not a regular file"], ['1: "Q1" "" "DATA" ""']),
    ("a link at a library's settings", None,
     lambda d: link(d + "/libraries/sales/.library.json", d + "/settings.json"),
     'submit "EXPROOT LIB=SALES"\nshow\nclose\n', 0,
     ["libraries/sales/.library.json: cannot be read: a symbolic link, which is not followed"],
     ['1: "Q1" "" "DATA" ""']),
    ("a fifo at filerefs.json", None, lambda d: fifo(d + "/filerefs.json"), "version\n", 0,
     ["filerefs.json: cannot be read: not a regular file"], ["version: "]),
    ("a fifo at the registry's journal", "version\n", lambda d: fifo(d + "/registry.zoldb-journal"), "version\n", 7,
     ["registry.zoldb: cannot be used: " + "{data}/registry.zoldb-journal beside it is a fifo"], []),
    ("a fifo at a catalog's journal", "catalog SALES.SHAPES\n",
     lambda d: fifo(d + "/libraries/sales/shapes.zolcatdb-journal"), "catalog SALES.SHAPES\n", 5,
     ["shapes.zolcatdb: cannot be used: {data}/libraries/sales/shapes.zolcatdb-journal beside it is a fifo"],
     []),
    ("a fifo in place of a seed whose database is made", "catalog SALES.SHAPES\n",
     lambda d: fifo(d + "/libraries/sales/shapes.zolcat"), SELECT_SHAPES, 0,
     ["libraries/sales/shapes.zolcat: cannot be opened: not a regular file; the catalog's description is not read"],
     ['8214: 1 {""}']),
    ("a seed's second entry of one name and type", None, None, "catalog SALES.TWICE\n", 0,
     ["libraries/sales/twice.zolcat: entry 3 (E1.SOURCE) is not kept: entry 1 before it has that name and type"],
     ["catalog:   E1.SOURCE \"first\", 1 line", "catalog:   E2.SOURCE"]),
]

for name, making, change, script, code, errors, outputs in CASES:
    with tempfile.TemporaryDirectory() as home:
        data = os.path.join(home, "data")
        write(data + "/libraries/sales/q1.zoldat", "north,10\n")
        write(data + "/libraries/sales/shapes.zolcat",
              '{"description": "Shapes", "entries": [{"name": "CIRCLE", "type": "SOURCE", "lines": ["c;"]}]}')
        write(data + "/libraries/sales/twice.zolcat",
              '{"entries": [{"name": "E1", "type": "SOURCE", "description": "first", "lines": ["a"]}, '
              '{"name": "E2", "type": "SOURCE"}, {"name": "e1", "type": "source", "description": "second"}]}')
        write(data + "/settings.json", '{"keepsCase": true}')
        problems = []
        if making:
            made = session(data, making)
            if made[0] != 0:
                problems.append("the stores were not made (exit %s)" % made[0])
        if change:
            change(data)
        got, out, err = session(data, script)
        if got is None:
            problems.append("zolhost was still running after %d seconds, stopped" % HANG)
        elif got != code:
            problems.append("exit code %d, not %d" % (got, code))
        for want in errors:
            if want.replace("{data}", data) not in err:
                problems.append("not on standard error: " + want.replace("{data}", data))
        for want in outputs:
            if want not in out:
                problems.append("not printed: " + want)
        if problems:
            failures.append("%s:\n  %s\n--- out ---\n%s--- err ---\n%s" % (name, "\n  ".join(problems), out, err))

if failures:
    print("\n\n".join(failures))
    sys.exit(1)
