"""The README says what is so.  Its sessions run as they are shown: each `$` line is run
in a fresh folder (a copy of examples/ in it, HOME pointing at it), the steps typed after
a zolhost prompt are given to that zolhost, and the lines shown after them must come out
in that order ("..." stands for lines left out).  Its table of examples names every
example once, with the data folder the example's `# Run:` line gives; each example of its
tables of command words is a step of the script it names.

usage: readme_test.py ZOLHOST MODULE SOURCE_DIR
"""
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

zolhost, module, source = (os.path.abspath(a) for a in sys.argv[1:4])
readme = open(os.path.join(source, "README.md"), encoding="utf-8").read().split("\n")
failures = []
PROMPT = re.compile(r"^zolhost(?: \([^)]*\))?> ?(.*)$")


def blocks():
    """The README's indented code blocks, their lines without the indent."""
    block = []
    for line in readme + [""]:
        if line.startswith("    "):
            block.append(line[4:])
        elif block and line == "":
            block.append("")
        else:
            while block and block[-1] == "":
                block.pop()
            if block:
                yield block
            block = []


def run_zolhost(args, lines, cwd):
    typed, wanted = [], []
    for line in lines:
        prompt = PROMPT.match(line)
        if prompt:
            if prompt.group(1) != "^D":
                typed.append(prompt.group(1))
        elif line != "...":
            wanted.append(line.rstrip())
    run = subprocess.run([zolhost, "--module", module] + args, cwd=cwd, env=dict(os.environ, HOME=cwd),
                         input="".join(t + "\n" for t in typed), capture_output=True, text=True)
    got = (run.stdout + run.stderr).split("\n")
    at = 0
    for want in wanted:
        while at < len(got) and got[at].rstrip() != want:
            at += 1
        if at == len(got):
            return "zolhost %s: not printed, or out of order: %s\n--- printed ---\n%s" % (
                " ".join(args), want, run.stdout + run.stderr)
        at += 1
    if run.returncode != 0:
        return "zolhost %s: exit status %d\n%s" % (" ".join(args), run.returncode, run.stderr)
    return None


def run_session(block):
    with tempfile.TemporaryDirectory() as folder:
        shutil.copytree(os.path.join(source, "examples"), os.path.join(folder, "examples"))
        i = 0
        while i < len(block):
            line = block[i]
            if not line.startswith("$ "):
                return "a line before any command: " + line
            j = i + 1
            while j < len(block) and not block[j].startswith("$ "):
                j += 1
            words, after = shlex.split(line[2:]), block[i + 1:j]
            problem = None
            if words[0] == "alias" and words[1].startswith("zolhost="):
                pass
            elif words[:2] == ["mkdir", "-p"]:
                for path in words[2:]:
                    os.makedirs(os.path.join(folder, path), exist_ok=True)
            elif words[0] == "echo" and len(words) == 4 and words[2] == ">":
                with open(os.path.join(folder, words[3]), "w") as f:
                    f.write(words[1] + "\n")
            elif words[0] == "ls" and len(words) == 2:
                listed = sorted(os.listdir(os.path.join(folder, words[1])))
                if listed != [a for a in after if a]:
                    problem = "%s lists %s" % (line, listed)
            elif words[0] == "zolhost":
                problem = run_zolhost(words[1:], after, folder)
            else:
                problem = "a command this test does not run: " + line
            if problem:
                return problem
            i = j
    return None


sessions = [b for b in blocks() if any(line.startswith("$ ") for line in b)]
if len(sessions) < 3:
    failures.append("the README shows %d sessions, not the first session, a call and an example" % len(sessions))
for block in sessions:
    problem = run_session(block)
    if problem:
        failures.append("session beginning %r:\n%s" % (block[0], problem))


def table_rows(heading):
    """The cells of each row of the tables whose header row begins so."""
    rows, inside = [], False
    for line in readme:
        if line.startswith("| " + heading + " |"):
            inside = True
        elif inside and line.startswith("|"):
            if not line.startswith("|---"):
                rows.append([c.strip() for c in line.strip("|").split("|")])
        else:
            inside = False
    return rows


# The examples: every one listed once, with the data folder its "# Run:" line names.
examples_dir = os.path.join(source, "examples")
names = sorted(f[:-4] for f in os.listdir(examples_dir) if f.endswith(".zol"))
listed = {}
for cells in table_rows("example"):
    if cells[0] in listed:
        failures.append("example %s is listed twice" % cells[0])
    listed[cells[0]] = cells[2]
if sorted(listed) != names:
    failures.append("the examples listed %s are not the examples %s" % (sorted(listed), names))
for name in names:
    text = open(os.path.join(examples_dir, name + ".zol"), encoding="utf-8").read()
    run_line = re.search(r"^# Run: zolhost (.*)$", text, re.M)
    data = ""
    if run_line:
        args = shlex.split(run_line.group(1))
        if args[-2:] != ["--script", "examples/%s.zol" % name]:
            failures.append("%s's # Run: line does not run it: %s" % (name, run_line.group(0)))
        if "--data" in args:
            data = args[args.index("--data") + 1]
            if not data.startswith("examples/data/"):
                failures.append("%s's data folder is not below examples/data: %s" % (name, data))
            data = data[len("examples/data/"):]
    if name in listed and listed[name] != data:
        failures.append("example %s: the table names the data folder %r, its # Run: line %r" %
                        (name, listed[name], data))

# The command words: each example is a step of the script named after it, which the
# end-to-end tests run.
words = table_rows("word")
if len(words) < 20:
    failures.append("the README's tables of command words hold %d rows" % len(words))
for cells in words:
    examples = re.findall(r'((?:`command "[^`]*"`(?:, )?)+) \((\w+)\)', cells[2])
    if not examples:
        failures.append("%s: no example" % cells[0])
    for steps, script in examples:
        paths = [os.path.join(source, d, script + ".zol") for d in ("examples", os.path.join("tests", "e2e"))]
        path = next((p for p in paths if os.path.exists(p)), None)
        if not path:
            failures.append("%s: no script %s" % (cells[0], script))
            continue
        lines = [line.strip() for line in open(path, encoding="utf-8")]
        for step in re.findall(r'`(command "[^`]*")`', steps):
            if step not in lines:
                failures.append("%s: %s is no step of %s" % (cells[0], step, os.path.relpath(path, source)))

if failures:
    print("\n\n".join(failures))
    sys.exit(1)
