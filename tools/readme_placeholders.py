#!/usr/bin/env python3
"""Rewrites the README's list of routines not built yet from host/routines.def."""
import re, pathlib
root = pathlib.Path(__file__).resolve().parent.parent
rows = re.findall(r'^PLACEHOLDER\((\d+), (\w+),.*\)\s*//\s*(.*)$', (root / 'host/routines.def').read_text(), re.M)
listing = ''.join(f'- {n} `{name}`: {role}\n' for n, name, role in rows) or "Every routine of the module's vector is built.\n"
readme = root / 'README.md'
text = readme.read_text()
text = re.sub(r'(<!-- placeholders -->\n).*?(<!-- /placeholders -->)', lambda m: m.group(1) + listing + m.group(2), text, flags=re.S)
readme.write_text(text)
