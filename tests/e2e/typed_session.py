"""A person types at zolhost's prompt.  A line it cannot read, or a step nothing can take,
is refused with its reason and the session goes on with every window as it was: the
next line still runs and the session ends well.  zolhost takes its input as typed only
from a terminal, so each session runs on a pseudo-terminal (without echo, so that only
zolhost's own output is read)."""
import os
import pty
import select
import signal
import sys
import tempfile
import termios

zolhost, module = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])

# Each session: what is typed, what must be printed in this order, what must not be.
SESSIONS = [
    ("a line that cannot be read",
     'prss "Save"\nversion\n',
     ['<stdin>:1: unknown step "prss"', "version: release"], []),
    ("an answer with no box shown leaves the waiting window as it was",
     'submit "EXPROOT"\nanswer ok\npick 1\nshow\nclose\n',
     ['<stdin>:2: no message box waits for an answer; "Libraries" waits for a step',
      '<stdin>:3: no pop-up menu is shown; "Libraries" waits for a step',
      'frame "Libraries"', '[event] "Libraries": close'],
     ["exhausted", "never taken"]),
    ("an answer the box has no button for is refused and the box waits for another",
     'call 65 null "Delete it?" 0x21 "Question"\nanswer yes\npress "OK"\n"Other": answer ok\nanswer ok\n',
     ['<stdin>:2: the message box "Question" has no button yes: answer ok or cancel',
      '<stdin>:3: the message box "Question" waits for an answer: ok or cancel',
      '<stdin>:4: no message box "Other" is shown; the message box "Question" waits',
      '[box] "Question" -> ok', "call 65: 1 (0x1)"],
     ["unscripted", "never taken"]),
    ("the host's file dialog takes only its own answer",
     'frame "Options" 20 70\ncontrol 8204 37=10 38=20 39=500 40=200 43="BASE"\n"Options": press button#1\n'
     'answer ok\nchoose none\n',
     ['<stdin>:4: no message box waits for an answer; the file dialog "Browse for Folder" waits: choose "path" or '
      'choose none', "[dialog] Browse for Folder -> cancelled"], ["unscripted"]),
    ("a step for a window that is not open, and a runner step given a window",
     'submit "EXPROOT"\n"Nope": close\n"Libraries": show\nclose\nanswer ok\n',
     ['<stdin>:2: no window "Nope" is open; open: "Libraries"',
      '<stdin>:3: show is a runner step: it acts on no window, so no "title": goes before it',
      '[event] "Libraries": close', "<stdin>:5: no message box waits for an answer"],
     ["never taken"]),
    ("what a drawing shows is what the window holds: a collapsed node hides its children, a dialog that waits "
     "is drawn and named by the prompt",
     'submit "EXPLORER"\nshow\nclose\nframe "Options" 20 70\ncontrol 8204 37=10 38=20 39=500 40=200 43="BASE"\n'
     '"Options": press button#1\nshow\nchoose none\n',
     ['+ Libraries\n  list#1', 'zolhost (a dialog waits)> ', 'dialog "Browse for Folder" (waits: choose',
      "[dialog] Browse for Folder -> cancelled"], ["unscripted"]),
    ("a word a dialog does not take is said to have done nothing",
     'submit "REGEDIT"\ncommand "REGFIND"\ncommand "REGEND"\nclose\nclose\n',
     ['[frame] shown "Find"', '[command] REGEND (to "Find")', '"Find" takes no word REGEND: nothing was done',
      '[frame] closed "Find"'], []),
    ("temp library says what is wrong",
     'temp library NOPE\ntemp library TOOLONGLIBREF "x"\ntemp library 1BAD "x"\n'
     'temp library WORK "x"\ntemp library SALES "sales"\n',
     ["<stdin>:1: temp library needs a libref, a quoted folder and maybe keeps-case",
      "<stdin>:2: temp library: TOOLONGLIBREF is no libref: 1 to 8 letters, digits and _",
      "<stdin>:3: temp library: 1BAD is no libref", "<stdin>:4: temp library: WORK is assigned already",
      'temp: library SALES on "sales"'], []),
    ("a library's list follows what is done to its members",
     'temp library SALES "sales"\ntemp file "sales/q1.zoldat" "1"\ntemp file "sales/q2.zoldat" "2"\n'
     'submit "EXPROOT LIB=SALES"\nselect "Q1" in list#1\ncommand "DUPSELS"\ntype "Q3"\npress "OK"\nshow\n'
     'select "Q3" in list#1\ncommand "RENAME"\ntype "Q9"\npress "OK"\nshow\n'
     'select "Q2" "Q9" in list#1\ncommand "DELETE"\nanswer ok\nshow\nclose\n',
     ['[library] DATA Q1 copied to SALES.Q3', '3 rows\n    1: "Q1" "" "DATA" "" (selected)\n    2: "Q2" "" "DATA" ""\n'
      '    3: "Q3" "" "DATA" ""\n',
      '[library] DATA SALES.Q3 renamed to Q9', '3 rows\n    1: "Q1" "" "DATA" ""\n    2: "Q2" "" "DATA" ""\n'
      '    3: "Q9" "" "DATA" ""\n',
      '[library] DATA SALES.Q9 deleted', '1 rows\n    1: "Q1" "" "DATA" ""\n'],
     ["does not exist", "never taken", "left behind"]),
    ("submit while a window waits: the host's word runs now, a window's word is refused",
     'submit "EXPROOT LIB=WORK"\nsubmit "EXPROOT LIB=ZOLUSER"\nshow\nsubmit "DETAILS"\nsubmit "EXPROT"\n'
     '"Contents of \'Work\'": close\nclose\n',
     ['[frame] shown "Contents of \'Work\'"', '[command] EXPROOT LIB=ZOLUSER (3101)',
      '[frame] shown "Contents of \'Zoluser\'"', 'frame "Contents of \'Work\'"', 'frame "Contents of \'Zoluser\'"',
      '<stdin>:4: submit: "DETAILS" is no command of the host\'s',
      '<stdin>:5: submit: "EXPROT" is no command of the host\'s',
      '[frame] closed "Contents of \'Work\'"', '[frame] closed "Contents of \'Zoluser\'"'],
     ["never run", "left behind"]),
    ("a step that names what the window lacks is refused with its line, as any refused step",
     'submit "EXPROOT LIB=WORK"\nselect "Nope" in list#1\nrow select "Nope" in list#1\npress "Nope"\nclose\n',
     ['<stdin>:2: list#1 has no row "Nope"', '<stdin>:3: list#1 has no row "Nope"',
      '<stdin>:4: no such control in "Contents of \'Work\'"', '[frame] closed'],
     ["[fault]", "left behind"]),
    ("a text two nodes or rows show alike names neither: the step is refused, saying how many and how to name "
     "one, and the number names it",
     'temp file "fs/shop/lower.txt" "l"\ntemp file "fs/SHOP/upper.txt" "u"\nsubmit "OPTIONS"\n'
     'node expand "Options" "Session and windows" in tree#1\n'
     'node select "Options" "Session and windows" "Display" in tree#1\nactivate "msgcase" in list#1\n'
     '"Modify Value": select "1 = True" in choice#1\n"Modify Value": press "OK"\nclose\n'
     'submit "EXPROOT DIR=fs"\ncommand "NEWFAVOR"\ntype "shop" in entry#1\ntype "fs/shop" in entry#2\npress "OK"\n'
     'command "NEWFAVOR"\ntype "SHOP" in entry#1\ntype "fs/SHOP" in entry#2\npress "OK"\n'
     'command "EXPOPTIONS"\nselect 4 in choice#1\nselect "Favorite Folders" in list#1\npress "Add..."\n'
     'press "Close"\nclose\nsubmit "EXPLORER"\nnode expand "Explorer" "Favorite Folders" in tree#1\n'
     'node select "Explorer" "Favorite Folders" "SHOP" in tree#1\n'
     'node select "Explorer" "Favorite Folders" in tree#1\nrow expand "SHOP" in list#1\nselect "SHOP" in list#1\n'
     'row expand #4 in list#1\nshow\nclose\n',
     ['<stdin>:27: tree#1 has 2 nodes "SHOP" under "Favorite Folders": name one by its place there, #3 or #4',
      '<stdin>:29: list#1 has 2 rows "SHOP": name one by its number, #3 or #4',
      '<stdin>:30: list#1 has 2 rows "SHOP": name one by its number, 3 or 4',
      'list#1: row expand #4 in list#1', '"upper.txt"', '[frame] closed'],
     ['row expand "SHOP"', 'select "SHOP"', '"lower.txt"', "left behind"]),
    ("registry keys that the tree shows alike are named by their place",
     'submit "REGEDIT"\nnode select "ZOL_REGISTRY" "HKEY_USER_ROOT" in tree#1\ncommand "NEWKEY"\ntype "A " in entry#1\n'
     'press "OK"\nanswer no\nnode select "ZOL_REGISTRY" "HKEY_USER_ROOT" in tree#1\ncommand "NEWKEY"\n'
     'type "A" in entry#1\npress "OK"\nnode expand "ZOL_REGISTRY" "HKEY_USER_ROOT" in tree#1\n'
     'node select "ZOL_REGISTRY" "HKEY_USER_ROOT" "A" in tree#1\n'
     'node select "ZOL_REGISTRY" "HKEY_USER_ROOT" #2 in tree#1\ncommand "REGEND"\n',
     ['<stdin>:12: tree#1 has 2 nodes "A" under "HKEY_USER_ROOT": name one by its place there, #1 or #2',
      '[message] "Registry Editor": HKEY_USER_ROOT\\A\n', '[frame] closed "Registry Editor"'],
     ['node select "ZOL_REGISTRY" "HKEY_USER_ROOT" "A" in tree#1', "left behind"]),
    ("a kept control once destroyed is named so",
     'frame "Host" 20 60\ncall 29 &nl window null 0 null 0 null\ndestroy nl\ndestroy nl\nget nothing 1\n',
     ["destroy nl: StatusOk", "<stdin>:4: nl is destroyed", "<stdin>:5: no control is named nothing"], []),
]


def start(home, args):
    pid, fd = pty.fork()
    if pid == 0:
        os.environ["HOME"] = home
        os.environ["TMPDIR"] = home
        os.chdir(home)
        os.execv(zolhost, [zolhost, "--module", module] + list(args))
    return pid, fd


def read_until(fd, wanted, out=b""):
    """What zolhost prints until it has printed `wanted` (or stops printing)."""
    while wanted.encode() not in out and select.select([fd], [], [], 60)[0]:
        try:
            chunk = os.read(fd, 4096)
        except OSError:
            break
        if not chunk:
            break
        out += chunk
    return out


def finish(pid, fd, out):
    """The rest of what zolhost prints, and how it ended."""
    while True:
        # A session that does not end is stopped: the check then fails rather than waits.
        if not select.select([fd], [], [], 60)[0]:
            os.kill(pid, signal.SIGKILL)
            break
        try:
            chunk = os.read(fd, 4096)
        except OSError:
            break
        if not chunk:
            break
        out += chunk
    _, status = os.waitpid(pid, 0)
    return out.decode(errors="replace").replace("\r\n", "\n"), os.waitstatus_to_exitcode(status)


def run(typed, home, args=(), interrupt_after=None):
    pid, fd = start(home, args)
    # The terminal's settings are its slave's, set here before anything is typed.
    attrs = termios.tcgetattr(fd)
    attrs[3] &= ~termios.ECHO
    termios.tcsetattr(fd, termios.TCSANOW, attrs)
    out = b""
    if interrupt_after is None:
        os.write(fd, typed.encode() + b"\x04")
    else:
        # Ctrl-C once zolhost has printed what it must have done by then.
        os.write(fd, typed.encode())
        out = read_until(fd, interrupt_after)
        os.write(fd, b"\x03")
    return finish(pid, fd, out)


failures = []


def expect(name, text, code, wanted, unwanted=(), ended=0):
    """What must be printed, in this order, what must not be, and how zolhost ended (a
    clean exit, or killed by a signal: its negative number)."""
    problems = []
    at = 0
    for want in wanted:
        found = text.find(want, at)
        if found < 0:
            problems.append("missing, or out of order: " + want)
        else:
            at = found + len(want)
    problems += ["printed: " + u for u in unwanted if u in text]
    if code != ended:
        problems.append("exit code %d, not %d" % (code, ended))
    if problems:
        failures.append("%s:\n  %s\n--- session ---\n%s" % (name, "\n  ".join(problems), text))


for name, typed, wanted, unwanted in SESSIONS:
    with tempfile.TemporaryDirectory() as home:
        text, code = run(typed, home)
    expect(name, text, code, wanted, unwanted)


# A library assigned with its definition kept is there in the next session on the folder.
with tempfile.TemporaryDirectory() as home:
    os.makedirs(os.path.join(home, "data"))
    os.makedirs(os.path.join(home, "kept"))
    open(os.path.join(home, "kept", "north.zoldat"), "w").close()
    text, code = run('submit "LIBASSIGN"\ntype "KEPT" in entry#1\npress " Browse... "\nchoose "%s/kept"\n'
                     'press "Keep the definition for later sessions"\npress "OK"\n' % home, home, ["--data", "data"])
    expect("a kept library definition: the first session", text, code, ['[library] KEPT assigned to'])
    text, code = run('submit "EXPROOT LIB=KEPT"\nshow\nclose\n', home, ["--data", "data"])
    expect("a kept library definition: the next session assigns it", text, code,
           ['[frame] shown "Contents of \'Kept\'"', '1: "NORTH" "" "DATA" ""'], ["no library", "not assigned"])

# Ctrl-C ends the session as Ctrl-D does: the box is cancelled, the window closed, the
# temporary folder removed; and then zolhost ends by the interrupt, as the shell expects
# of a program Ctrl-C stopped.
with tempfile.TemporaryDirectory() as home:
    text, code = run('temp folder "scratch"\nsubmit "EXPROOT"\ncall 65 null "Go on?" 0x21 "Question"\n', home,
                     interrupt_after='[box] "Question" question')
    expect("Ctrl-C", text, code, ["zolhost: interrupted: the session ends", '[box] "Question" -> cancel',
                                  '[frame] closed "Libraries"'], ["left behind"], ended=-signal.SIGINT)
    left = [n for n in os.listdir(home) if n.startswith("zol")]
    if left:
        failures.append("Ctrl-C left the temporary folder behind: %s" % left)

# A script interrupted by Ctrl-C: the steps after it never run, and the run does not end
# as one that did all it was asked.  The script comes through a pipe, so that the
# interrupt falls between two of its steps; it is sent as the terminal sends Ctrl-C's,
# but at once: it is zolhost's before the steps after it are written.
with tempfile.TemporaryDirectory() as home:
    script = os.path.join(home, "steps.zol")
    os.mkfifo(script)
    pid, fd = start(home, ["--script", script])
    steps = os.open(script, os.O_WRONLY)
    os.write(steps, b'temp folder "scratch"\nsubmit "EXPROOT"\n')
    out = read_until(fd, '[frame] shown "Libraries"')
    os.kill(pid, signal.SIGINT)
    try:
        os.write(steps, b'show\nversion\n')
        os.close(steps)
    except BrokenPipeError:
        pass
    text, code = finish(pid, fd, out)
    expect("a script interrupted by Ctrl-C", text, code,
           ["zolhost: interrupted: the session ends", '[frame] closed "Libraries"'],
           ['frame "Libraries"', "version: ", "left behind"], ended=-signal.SIGINT)
    if [n for n in os.listdir(home) if n.startswith("zol")]:
        failures.append("a script interrupted by Ctrl-C left the temporary folder behind")

if failures:
    print("\n\n".join(failures))
    sys.exit(1)
