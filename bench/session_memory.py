#!/usr/bin/env python3
"""Peak memory of a long zolhost session against a short one doing the same work.

A session opens and closes a window ROUNDS times: what a closed window held must be given
back, so that 1,000 rounds peak within 1.2 times the peak of 100 rounds.  Each kind of
window runs both sizes alternately, RUNS times, on a data folder whose WORK library holds
one table; printed per kind are the median peaks side by side, their ratio with its spread
(lowest and highest pair) beside the goal, and what each further round kept.  Exits
nonzero when a median ratio passes the goal.

usage: session_memory.py ZOLHOST MODULE [RUNS]
"""
import json
import os
import shutil
import statistics
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from whole_process import run  # noqa: E402

GOAL = 1.2
SIZES = (100, 1000)

# A kind of window: the steps of one round (opened and closed).
KINDS = {
    "Explorer": 'submit "EXPROOT LIB=WORK"\nnode expand "Work" in tree#1\ncommand "DETAILS"\nclose\n',
    "registry editor": 'submit "REGEDIT"\nnode expand "ZOL_REGISTRY" "HKEY_SYSTEM_ROOT" in tree#1\nclose\n',
    "prompt box": 'call 55 null "Rename" 6 "New name:" 9 buffer:32 &0 32\ntype "quarterly"\npress "OK"\n',
    "library sheet": 'call 14 null "WORK    "\nclose\n',
    "member selector": 'call 4 record:MemberSelectorRequest{count=1 mode=1 libraries=["WORK"] names=out types=out}\n'
                       'press "Cancel"\n',
    "member sheet": 'call 30 null "work    " name:CLASS "DATA    " null\nclose\n',
}

# The table the member windows show.
CLASS = {"table": {"label": "Pupils", "columns": [
    {"name": "Name", "type": "char", "length": 8},
    {"name": "Age", "type": "num", "length": 8, "format": "AUTO12."}]}}


def peak_kb(zolhost, module, folder, script):
    return run([zolhost, "--module", module, "--data", folder, "--script", script])[1]


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    zolhost, module = sys.argv[1], sys.argv[2]
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    root = tempfile.mkdtemp(prefix="zol-session-")
    missed = []
    try:
        folder = os.path.join(root, "data")
        work = os.path.join(folder, "libraries", "work")
        os.makedirs(work)
        with open(os.path.join(work, "class.zoldat"), "w") as f:
            f.write("Alfred  14\n")
        with open(os.path.join(work, "class.zoldat.json"), "w") as f:
            json.dump(CLASS, f)
        print(f"peak resident size of a session of n rounds, median of {runs} alternated runs, "
              f"load average {os.getloadavg()[0]:.1f}")
        print(f"{'window':16} {SIZES[0]:>6} rounds {SIZES[1]:>6} rounds   ratio (spread)        goal   per round")
        for kind, steps in KINDS.items():
            scripts = {}
            for n in SIZES:
                scripts[n] = os.path.join(root, f"{kind.replace(' ', '_')}_{n}.zol")
                with open(scripts[n], "w") as f:
                    f.write(steps * n)
            peaks = {n: [] for n in SIZES}
            peak_kb(zolhost, module, folder, scripts[SIZES[0]])  # the store made, untimed
            for _ in range(runs):
                for n in SIZES:
                    peaks[n].append(peak_kb(zolhost, module, folder, scripts[n]))
            ratios = sorted(b / a for a, b in zip(peaks[SIZES[0]], peaks[SIZES[1]]))
            small, large = statistics.median(peaks[SIZES[0]]), statistics.median(peaks[SIZES[1]])
            ratio = statistics.median(ratios)
            per_round = (large - small) / (SIZES[1] - SIZES[0])
            met = ratio <= GOAL
            print(f"{kind:16} {small / 1024:10.1f} MB {large / 1024:10.1f} MB   {ratio:5.3f} "
                  f"({ratios[0]:.3f}-{ratios[-1]:.3f})   {'<=' if met else '> '}{GOAL}  {per_round:+7.2f} KB")
            if not met:
                missed.append(kind)
        print(f"goal: {SIZES[1]} rounds within {GOAL}x of {SIZES[0]}: " +
              ("met" if not missed else "missed by " + ", ".join(missed)) +
              f"; load average at the end {os.getloadavg()[0]:.1f}")
    finally:
        shutil.rmtree(root)
    if missed:
        sys.exit(1)


if __name__ == "__main__":
    main()
