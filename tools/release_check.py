#!/usr/bin/env python3
"""Finds what the module's folders give back to the host by hand.

    release_check.py [ROOT]

What the module takes from the host and must give back (registry keys, catalogs, entries,
tables, MDDB opens, lent named values, file references, pools, scratch blocks, callback
handles, host lists, what a control handed out, frames) is held by the guards of
module/host_resources.h, which give it back on every way out of the function that took
it.  A call of a service that gives such a thing back, anywhere else in the module's
folders, is a release by hand: the host's accounting sees only the paths a test takes.
What a record keeps beyond the function that took it is given back by hand when the
record goes, and a few releases are the very operation asked for; each file that holds
such releases is listed in KEPT with how many and why.  Pool blocks (which go with their
pool) and the busy state are not counted.

Prints each release by hand that KEPT does not allow, and each KEPT count that is higher
than what its file holds, and exits 1; exits 0 when the two agree.
"""
import re
import sys

from include_check import run
from number_check import FOLDERS, code_lines

SERVICES = [
    "HostRegistryCloseKey", "HostCatalogClose", "HostCatalogEntryClose", "HostTableClose", "HostMddbClose",
    "HostCatalogPutNamedValues", "HostTablePutNamedValues", "HostDeassignFileref", "HostPoolDestroy", "HostFree",
    "HostFreeCallbackHandle", "HostListFree", "ControlCleanupResources", "HostFrameDestroy", "HostKeysFree",
]
CALL = re.compile(r"\b(" + "|".join(SERVICES) + r")\s*\(")
GUARDS = {"module/host_resources.h", "module/host_resources.cpp"}

TEARDOWN = "a record gives back what it holds, beyond the function that took it, when it goes"
GUARD = "a guard of its own over what its class holds"
ASKED = "the release is what the user asked for"
HANDED = "what was handed to the host's loop or run goes before the context that owns it"

# File: (releases by hand, why).
KEPT = {
    "module/composite_control.cpp": (2, TEARDOWN),
    "module/explorer_record.cpp": (3, TEARDOWN),
    "module/listeners.cpp": (1, TEARDOWN),
    "module/modal_frame.cpp": (2, GUARD),
    "module/prompt_box.cpp": (1, GUARD),
    "module/source_runner.cpp": (2, HANDED),
    "explorer/node_list_control.cpp": (1, "the control passes its caller's give-back on to its tree"),
    "explorer_nodes/disk_entry_handler.cpp": (3, TEARDOWN),
    "explorer_nodes/favorite_node.cpp": (2, TEARDOWN),
    "explorer_nodes/folder_entries.cpp": (3, TEARDOWN),
    "explorer_nodes/host_folder_dialogs.cpp": (1, ASKED),
    "explorer_nodes/host_folder_list.cpp": (1, TEARDOWN),
    "explorer_nodes/host_folder_records.cpp": (12, TEARDOWN),
    "explorer_ops/delete_selections.cpp": (1, ASKED),
    "properties/entry_page.cpp": (3, TEARDOWN),
    "properties/mddb_open.cpp": (1, TEARDOWN),
    "properties/member_page.cpp": (2, TEARDOWN),
    "selectors/lib_assign.cpp": (1, TEARDOWN),
    "selectors/lib_option.cpp": (1, TEARDOWN),
    "selectors/lib_option_items.cpp": (1, TEARDOWN),
    "selectors/selector_children.cpp": (1, GUARD),
    "selectors/selector_requests.cpp": (1, GUARD),
    "selectors/selector_window.cpp": (1, "the window's frame goes with its control, in the order the host needs"),
    "regedit/key_nodes.cpp": (2, TEARDOWN),
    "regedit/renames.cpp": (1, TEARDOWN),
    "explorer_options/option_values.cpp": (1, TEARDOWN),
    "explorer_options/system_options.cpp": (4, TEARDOWN),
}


def check(root):
    problems = []
    found = {}
    for folder in FOLDERS:
        for path in sorted((root / folder).rglob("*")):
            if path.suffix not in {".h", ".cpp"} or not path.is_file():
                continue
            name = path.relative_to(root).as_posix()
            if name in GUARDS:
                continue
            for number, code in code_lines(path):
                for call in CALL.finditer(code):
                    found[name] = found.get(name, 0) + 1
                    allowed = KEPT.get(name, (0, ""))[0]
                    if found[name] > allowed:
                        problems.append(f"{name}:{number}: {call.group(1)} by hand; let a guard of "
                                        "module/host_resources.h hold it, or say in KEPT why none can")
    for name, (allowed, _) in sorted(KEPT.items()):
        if (root / name).exists() and found.get(name, 0) < allowed:
            problems.append(f"{name}: KEPT allows {allowed} release(s) by hand, the file holds "
                            f"{found.get(name, 0)}: lower it")
    return problems


def main():
    return run(check, "release check: {} problem(s)")


if __name__ == "__main__":
    sys.exit(main())
