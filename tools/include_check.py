#!/usr/bin/env python3
"""Checks every #include of the source tree against the floors the code is built on.

    include_check.py [ROOT]

The module's folders stand on floors: a folder includes its own headers and those of the
floors below it, never a folder beside it or above it.  Folders on one floor reach each
other through the routine vector and the callee tables that wiring/ fills; what two of
them share moves down a floor.  The simulated host stands on host/ alone (the module's
published face), and its areas include each other without a cycle; inside an area whose
files stand on floors of their own, a unit (name.h with name.cpp) includes only the units
of the floors below it.  The runner, the tests, the benchmarks and the fuzz targets stand
on top of everything.

Every include names its file from the source root.  Prints each include that breaks a
rule, with its file, its line and the rule, and exits 1; exits 0 when there is none.
"""
import pathlib
import re
import sys

# Lowest first.  A folder on floor n may include the folders of floors 0 to n-1.
MODULE_FLOORS = [
    ["host"],
    ["module"],
    ["zrx"],
    ["explorer"],
    ["explorer_nodes"],
    ["explorer_ops", "properties", "selectors", "regedit", "explorer_options"],
    ["wiring"],
]
SIMHOST = "simhost"
# Areas of the simulated host whose units stand on floors, lowest first.
SIMHOST_AREA_FLOORS = {
    # The registry, then its text files, type icons and holds over it, then its services.
    "registry": [["registry"], ["registry_file", "type_icons", "registry_holds"], ["registry_services"]],
}
# Files that are parts of a unit of their area rather than units of their own: the
# registry's store header, which its files share, and the files of its ways of reading.
SIMHOST_UNIT_PARTS = {
    "registry": {"registry_store": "registry", "sorted_rows": "registry", "subtree_reads": "registry",
                 "whole_store": "registry"},
}
ON_TOP = ["tools", "tests", "bench", "fuzz", "examples"]
SOURCE_SUFFIXES = {".h", ".cpp", ".def"}
SKIPPED = {"build", ".git"}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def allowed_folders():
    """The folders each top folder may include."""
    allowed = {}
    below = []
    for floor in MODULE_FLOORS:
        for folder in floor:
            allowed[folder] = set(below) | {folder}
        below += floor
    allowed[SIMHOST] = {"host", SIMHOST}
    everything = set(below) | {SIMHOST} | set(ON_TOP)
    for folder in ON_TOP:
        allowed[folder] = everything
    return allowed


def rule_of(folder, allowed):
    if folder == SIMHOST:
        return "the simulated host stands on host/ alone"
    floor = next(i for i, f in enumerate(MODULE_FLOORS) if folder in f)
    mates = [f for f in MODULE_FLOORS[floor] if f != folder]
    lower = [f for level in MODULE_FLOORS[:floor] for f in level]
    text = f"{folder}/ may include {', '.join(f + '/' for f in lower) or 'nothing'} besides itself"
    if mates:
        text += "; the folders of its floor reach each other through the routine vector and wiring/"
    return text


def sources(root):
    for path in sorted(root.rglob("*")):
        relative = path.relative_to(root)
        if relative.parts[0] in SKIPPED or relative.parts[0].startswith("build"):
            continue
        if path.suffix in SOURCE_SUFFIXES and path.is_file():
            yield relative


def includes(root, relative):
    with open(root / relative, encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if m:
                yield number, m.group(1)


def simhost_area(relative):
    """simhost/<area>/...: the area; a file at simhost/ itself binds them all."""
    parts = pathlib.PurePosixPath(relative).parts
    return parts[1] if len(parts) > 2 else None


def unit_problem(relative, target):
    """What is wrong with a file of a simhost area with floors including a unit of it."""
    source, included = pathlib.PurePosixPath(relative), pathlib.PurePosixPath(target)
    area = simhost_area(relative)
    floors = SIMHOST_AREA_FLOORS.get(area)
    if floors is None or simhost_area(target) != area or source.stem == included.stem:
        return None
    parts = SIMHOST_UNIT_PARTS.get(area, {})
    source_unit, included_unit = (parts.get(p.stem, p.stem) for p in (source, included))
    if source_unit == included_unit:
        return None
    level = {unit: i for i, floor in enumerate(floors) for unit in floor}
    for unit in (source_unit, included_unit):
        if unit not in level:
            return f"simhost/{area}/{unit} has no floor; give it one in tools/include_check.py"
    if level[included_unit] < level[source_unit]:
        return None
    return f"{included_unit} stands on {source_unit} in simhost/{area}/, not the other way round"


def cycles(edges):
    """The strongly connected components of more than one area, each sorted."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    counter = [0]

    def visit(node):
        index[node] = low[node] = counter[0]
        counter[0] += 1
        stack.append(node)
        on_stack.add(node)
        for succ in sorted(edges.get(node, ())):
            if succ not in index:
                visit(succ)
                low[node] = min(low[node], low[succ])
            elif succ in on_stack:
                low[node] = min(low[node], index[succ])
        if low[node] == index[node]:
            component = []
            while True:
                top = stack.pop()
                on_stack.discard(top)
                component.append(top)
                if top == node:
                    break
            if len(component) > 1:
                found.append(sorted(component))

    for node in sorted(edges):
        if node not in index:
            visit(node)
    return sorted(found)


def check(root):
    allowed = allowed_folders()
    problems = []
    area_edges, area_examples = {}, {}
    for relative in sources(root):
        folder = relative.parts[0]
        for number, target in includes(root, relative):
            where = f"{relative.as_posix()}:{number}"
            target_folder = pathlib.PurePosixPath(target).parts[0]
            if folder not in allowed:
                problems.append(f"{where}: {folder}/ has no floor; give it one in tools/include_check.py")
                break
            if target_folder not in allowed:
                problems.append(f'{where}: includes "{target}", which is not named from the source root')
            elif target_folder not in allowed[folder]:
                problems.append(f'{where}: includes "{target}": {rule_of(folder, allowed)}')
            elif folder == SIMHOST and target_folder == SIMHOST:
                source_area, target_area = simhost_area(relative), simhost_area(target)
                problem = unit_problem(relative, target)
                if problem:
                    problems.append(f'{where}: includes "{target}": {problem}')
                if source_area and target_area and source_area != target_area:
                    area_edges.setdefault(source_area, set()).add(target_area)
                    area_examples.setdefault((source_area, target_area), f'{where} includes "{target}"')
    for component in cycles(area_edges):
        members = set(component)
        links = [area_examples[(a, b)] for a in component for b in sorted(area_edges.get(a, ())) if b in members]
        problems.append(f"simhost areas {', '.join(component)} include each other in a cycle: " + "; ".join(links))
    return problems


def run(check_root, summary):
    """Runs a check on the root given (the source tree by default); prints what it found."""
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
    problems = check_root(root.resolve())
    for p in problems:
        print(p)
    if problems:
        print(summary.format(len(problems)))
        return 1
    return 0


def main():
    return run(check, "include check: {} problem(s)")


if __name__ == "__main__":
    sys.exit(main())
