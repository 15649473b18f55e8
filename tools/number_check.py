#!/usr/bin/env python3
"""Refuses a raw boundary number in the module's folders.

    number_check.py [ROOT]

Message numbers (set and number), attribute codes, command and menu item numbers and
the selector's event kinds cross the boundary, so each is named once, in host/, and the
module's folders write the name.  A number written in place of its name is found by the
forms it takes in code (comments and texts are not read):

  - a message made from numbers: beside its set (msg::ExplorerSet, 86), as a MessageId
    of its own ({614, 168}, MessageId k{...}), or two numbers to a message service;
  - an attribute code other than 0 (the code of entries that go by position) given to
    one of the attribute makers;
  - a menu item number given to the menu services, listed, or named by a local constant;
  - a command number (3000 to 3099) that a number is compared with or a command is set to;
  - a number of the selector and browsing codes (8193 to 8299).

Prints each line that holds one, with its file and line, and exits 1; exits 0 when there
is none.
"""
import re
import sys

from include_check import MODULE_FLOORS, run

FOLDERS = [folder for floor in MODULE_FLOORS for folder in floor if folder != "host"]
SOURCE_SUFFIXES = {".h", ".cpp", ".def"}

FORMS = [
    ("a message number beside its set", re.compile(r"\bmsg::\w+Set\s*,\s*\d")),
    ("a message made from numbers", re.compile(r"\bMessageId\b[^;]*?[{(]\s*\d|\{\s*(msg::)?\w+Set\s*,\s*\w+\s*\}")),
    ("a message set of its own", re.compile(r"\b\w+Set\s*=\s*\d")),
    ("a message made from numbers",
     re.compile(r"\b(MessageText|IssueMessage|MessageBox\w*|HostMessageText|HostIssueMessage)\s*\([^;]*?(?<![\w.])\d+\s*,\s*\d+")),
    ("a raw attribute code", re.compile(r"\b(Attr[A-Z]\w*|NodeArg|NodeAttr)\(\s*[1-9]\d*\s*,")),
    ("a raw menu item number", re.compile(r"\bYUGRITM\s*\([^;]*?,\s*\d{4}|\{\s*\d{4}\s*,\s*\d{4}|\b\w*Item\w*\s*=\s*\d{4}\b")),
    ("a raw command number", re.compile(r"(\bcase\s+|[=!]=\s*|\bCommand\w*\s*=\s*)30\d\d(?![\w.])")),
    ("a raw selector or browsing code", re.compile(r"(?<![\w.])8(19[3-9]|2\d\d)(?![\w.])")),
]

TEXT = re.compile(r'"(?:\\.|[^"\\])*"|\'(?:\\.|[^\'\\])*\'')


def code_lines(path):
    """Each line's code, its texts emptied and its comments cut."""
    in_comment = False
    with open(path, encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            code = TEXT.sub('""', line)
            out = ""
            while code:
                if in_comment:
                    end = code.find("*/")
                    if end < 0:
                        code = ""
                    else:
                        code, in_comment = code[end + 2:], False
                    continue
                line_comment, block = code.find("//"), code.find("/*")
                if line_comment >= 0 and (block < 0 or line_comment < block):
                    out += code[:line_comment]
                    break
                if block >= 0:
                    out += code[:block]
                    code, in_comment = code[block + 2:], True
                    continue
                out += code
                break
            if out.strip().startswith("#") or "static_assert" in out:
                continue
            yield number, out


def check(root):
    problems = []
    for folder in FOLDERS:
        for path in sorted((root / folder).rglob("*")):
            if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
                continue
            for number, code in code_lines(path):
                for what, form in FORMS:
                    if form.search(code):
                        problems.append(f"{path.relative_to(root).as_posix()}:{number}: {what}; name it in host/")
                        break
    return problems


def main():
    return run(check, "number check: {} raw number(s)")


if __name__ == "__main__":
    sys.exit(main())
