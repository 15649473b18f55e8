"""A person types at zolhost's prompt: a line it cannot read is named and the session goes
on, so the next line still runs and the session ends well.  zolhost takes its input as
typed only from a terminal, so it runs on a pseudo-terminal here."""
import os
import pty
import sys

zolhost, module = sys.argv[1], sys.argv[2]
pid, fd = pty.fork()
if pid == 0:
    os.execv(zolhost, [zolhost, "--module", module])
os.write(fd, b"prss \"Save\"\nversion\n\x04")
out = b""
while True:
    try:
        chunk = os.read(fd, 4096)
    except OSError:
        break
    if not chunk:
        break
    out += chunk
_, status = os.waitpid(pid, 0)
text = out.decode(errors="replace")
problems = []
if 'unknown step "prss"' not in text:
    problems.append("the bad line was not named")
if "version: release" not in text.split('unknown step "prss"')[-1]:
    problems.append("the line after the bad one did not run")
if os.waitstatus_to_exitcode(status) != 0:
    problems.append("exit code %d" % os.waitstatus_to_exitcode(status))
if problems:
    print("\n".join(problems) + "\n--- session ---\n" + text)
    sys.exit(1)
