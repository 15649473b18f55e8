"""zolhost's command line: a wrong option is one line that points at --help; a value that
names nothing, or a thing of the wrong kind, is refused as such; a module named by a bare
file name is the file in the current folder; "~" is the home folder; --help tells the
exit statuses and gives examples, and help lists the routines and what coded values mean."""
import json
import os
import shutil
import subprocess
import sys
import tempfile

zolhost, module = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
failures = []


def check(name, args, code, out=(), err=(), one_line=False, script=None, setup=None, once=(), absent=()):
    with tempfile.TemporaryDirectory() as home:
        if setup:
            setup(home)
        os.makedirs(os.path.join(home, "notes"))
        with open(os.path.join(home, "notes", "plan.txt"), "w") as f:
            f.write("first")
        with open(os.path.join(home, "a-file"), "w") as f:
            f.write("x")
        shutil.copy(module, os.path.join(home, "mymodule.so"))
        env = dict(os.environ, HOME=home)
        env.pop("LD_LIBRARY_PATH", None)
        run = subprocess.run([zolhost] + args, cwd=home, env=env, input=script or "", capture_output=True,
                             text=True)
        problems = []
        if run.returncode != code:
            problems.append("exit code %d, not %d" % (run.returncode, code))
        for want in out:
            if want.replace("{home}", home) not in run.stdout:
                problems.append("not printed: " + want)
        for want in err:
            if want not in run.stderr:
                problems.append("not on standard error: " + want)
        for unwanted in absent:
            if unwanted in run.stdout:
                problems.append("printed: " + unwanted)
        for want in once:
            if run.stderr.count(want) != 1:
                problems.append("not said once on standard error: " + want)
        if one_line and run.stderr.count("\n") != 1:
            problems.append("more than one line on standard error")
        if problems:
            failures.append("%s:\n  %s\n--- out ---\n%s--- err ---\n%s" %
                            (name, "\n  ".join(problems), run.stdout, run.stderr))


def unusable_names(home):
    for folder in ("my sales", "a19characterfoldern", "sales"):
        os.makedirs(os.path.join(home, "data", "libraries", folder))
    for name in ("q 1.zoldat", "notes.txt", "q2.zoldat", "readme"):
        open(os.path.join(home, "data", "libraries", "sales", name), "w").close()


check("library folders and files that make nothing are named, once, with why",
      ["--module", module, "--data", "data"], 0, out=['1: "Q2" "" "DATA" ""'],
      err=['libraries/my sales: skipped: "my sales" is no libref',
           'libraries/a19characterfoldern: skipped: "a19characterfoldern" is no libref',
           'sales/q 1.zoldat: skipped: "q 1" is no member name',
           'sales/notes.txt: skipped: has an extension (.txt) that gives no member type',
           'sales/readme: skipped: has no extension that gives a member type'],
      once=["q 1.zoldat", "libraries/my sales"], setup=unusable_names,
      script='submit "EXPROOT LIB=SALES"\nshow\nclose\nsubmit "EXPROOT LIB=SALES"\nclose\n')
check("an unknown option", ["--bogus"], 2, err=["zolhost: unknown option --bogus; try zolhost --help"], one_line=True)
check("an option without its value", ["--data"], 2, err=["zolhost: --data needs a value; try zolhost --help"],
      one_line=True)
check("an empty value", ["--module", module, "--data", ""], 2, err=["--data needs a value"], one_line=True)
check("a data folder that is a file", ["--data", "a-file"], 2, err=["data folder a-file is no folder"], one_line=True)
check("a data folder that is missing", ["--data", "nowhere"], 2, err=["data folder nowhere does not exist"],
      one_line=True)
check("a script that is a folder", ["--script", "notes"], 2, err=["script notes is a folder"], one_line=True)
check("a sibling the host has not", ["--without", "ZOLNONE"], 2, err=["the host has no such sibling module"],
      one_line=True)
check("a module named by its file name alone", ["--module", "mymodule.so"], 0, out=["version: release"],
      script="version\n")
check("steps piped into standard input stop at the first that nothing takes, as a script does",
      ["--module", module], 5, err=["zolhost: <stdin>:1: no message box waits for an answer"],
      absent=["version: release"], script="answer ok\nversion\n")
check("New Library takes a folder whose name begins with ( only with its path before it, and says so",
      ["--module", module], 0,
      out=['A folder whose name begins with "(" is written with its path before it, as in ./(2024) reports.',
           '[library] RPT assigned to "./(2024) reports" with engine BASE'],
      setup=lambda home: os.makedirs(os.path.join(home, "(2024) reports")),
      script='frame "Members" 24 80\ncontrol 0x2003 8220=1 8238=1 8204="Choose a member"\npress button#2\n'
             'type "RPT" in entry#1\ntype "(2024) reports" in entry#2\npress "OK"\nanswer ok\n'
             'type "./(2024) reports" in entry#2\npress "OK"\n')
check("~ is the home folder", ["--module", module], 0, out=["Contents of '{home}/notes'"],
      script='submit "EXPROOT DIR=~/notes"\nshow\nclose\n')
check("help lists the routines and says what coded values mean", ["--module", module], 0,
      out=["   55 PromptBoxDialog(parent, title, titleLength, prompt, promptLength, value, valueLength, maximum)",
           "        buttons: 0 OK, 1 OK/Cancel, 2 Abort/Retry/Ignore", "    the button pressed: 1 ok, 2 cancel",
           "                   1 Open, 2 Save; any other a plain choice", "                     0x2 DATA members listed"],
      script="help call\nhelp call 65\nhelp record MemberSelectorRequest\nhelp record MemberOrEntrySelectorRequest\n")
check("--help", ["--help"], 0, out=["exit status:", "  5 a script's line", "examples:", "zolhost --script examples/tour.zol",
                                   "sibling modules: "])

def snapshot(folder):
    """Every name below the folder with its kind, size, mode, times and bytes."""
    seen = {}
    for root, folders, files in os.walk(folder):
        for name in [""] + folders + files:
            path = os.path.join(root, name)
            st = os.lstat(path)
            data = open(path, "rb").read() if os.path.isfile(path) and not os.path.islink(path) else None
            seen[os.path.relpath(path, folder)] = (st.st_mode, st.st_size, st.st_mtime_ns, st.st_ctime_ns, data)
    return seen


def refused_folder(spoil):
    """A data folder with everything the start writes (a store made from its seed, the
    libraries' catalogs made from theirs, the options' table, a dead session's leftover),
    spoilt by one file that the host refuses it for."""
    def make(home):
        data = os.path.join(home, "data")
        for library in ("work", "zoluser", "sales"):
            os.makedirs(os.path.join(data, "libraries", library))
            with open(os.path.join(data, "libraries", library, "notes.zolcat"), "w") as f:
                f.write('{"entries": [{"name": "TODO", "type": "SOURCE", "lines": ["first;"]}]}')
        open(os.path.join(data, ".registry.zoldb.0123456789abcdef.zoltmp"), "w").close()
        with open(os.path.join(source_options), encoding="utf-8") as f:
            options = json.load(f)
        options["groups"].append({"name": "BULK", "label": "Bulk", "description": "Many options", "options": [
            {"name": "BULK%d" % i, "type": "number", "default": i} for i in range(2000)]})
        with open(os.path.join(data, "options.json"), "w") as f:
            json.dump(options, f)
        spoil(data)
    return make


def write(name, text):
    def spoil(data):
        path = os.path.join(data, name)
        if os.path.isdir(path):
            shutil.rmtree(path)
        with open(path, "w") as f:
            f.write(text)
    return spoil


def after_a_session(spoil):
    """The folder as a session left it, its stores made, then spoilt."""
    def run_then_spoil(data):
        subprocess.run([zolhost, "--module", module, "--data", data], input="", capture_output=True, check=True)
        spoil(data)
    return run_then_spoil


# A data folder the host refuses (exit 7, "nothing was run") is left exactly as it was,
# whichever of its files refuses it: the whole folder is checked before anything is written.
source_options = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "simhost", "data", "options.json")
for why, spoil in [("a message catalog it cannot read", write("messages.txt", "not a message line\n")),
                   ("a message catalog it cannot read, its stores made by a session before",
                    after_a_session(write("messages.txt", "not a message line\n"))),
                   ("libraries that is a file", write("libraries", "")),
                   ("a registry file it cannot read", write("registry.zolxreg", "not a registry file\n")),
                   ("an empty registry store", write("registry.zoldb", "")),
                   ("a fifo at the name of the log of a registry store not made yet",
                    lambda data: os.mkfifo(os.path.join(data, "registry.zoldb-wal"))),
                   ("an options file it cannot read", write("options.json", "{"))]:
    with tempfile.TemporaryDirectory() as home:
        refused_folder(spoil)(home)
        before = snapshot(os.path.join(home, "data"))
        run = subprocess.run([zolhost, "--module", module, "--data", "data"], cwd=home, input="version\n",
                             capture_output=True, text=True)
        after = snapshot(os.path.join(home, "data"))
        changed = sorted(n for n in set(before) | set(after) if before.get(n) != after.get(n))
        if run.returncode != 7 or changed:
            failures.append("a data folder refused for %s: exit code %d, changed: %s\n--- err ---\n%s" %
                            (why, run.returncode, changed, run.stderr))

if failures:
    print("\n\n".join(failures))
    sys.exit(1)
