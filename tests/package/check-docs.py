#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The README and the guide as a reader follows them: every relative link and picture leads to a
file that is there, every #anchor to a heading of its page, and a page with a "Contents" section
lists each of its headings (## and ###) in order, so a section moved or added is not lost to it.

Usage: check-docs.py FILE.md...        check them; one line per fault, status 1 if any
       check-docs.py --contents FILE.md   print the Contents list for FILE.md
"""
import os
import re
import sys

FENCE = re.compile(r"^\s*(```|~~~)")
HEADING = re.compile(r"^(#{1,6})\s+(.*?)\s*#*\s*$")
# [text](target) and ![alt](target); a target holds no space or closing parenthesis.
LINK = re.compile(r"!?\[(?:[^\]]|\](?!\())*\]\(([^()\s]+)\)")
CONTENTS = "Contents"


def prose_lines(text):
    """(line number, line) outside fenced code blocks."""
    fenced = False
    for number, line in enumerate(text.split("\n"), 1):
        if FENCE.match(line):
            fenced = not fenced
            continue
        if not fenced:
            yield number, line


def slug(title):
    """The anchor a Markdown renderer gives a heading: lower case, punctuation dropped, spaces as
    hyphens."""
    title = re.sub(r"`|\*\*|__", "", title).strip().lower()
    return re.sub(r"[^\w\- ]", "", title).replace(" ", "-")


def headings(text):
    """[(level, title, anchor)], with -1, -2... for repeated anchors as renderers number them."""
    seen = {}
    found = []
    for _, line in prose_lines(text):
        match = HEADING.match(line)
        if not match:
            continue
        base = slug(match.group(2))
        count = seen.get(base, 0)
        seen[base] = count + 1
        found.append((len(match.group(1)), match.group(2), base if count == 0 else f"{base}-{count}"))
    return found


def contents_list(text):
    """The Contents list a page should carry: each ## and ### heading after Contents itself."""
    lines = []
    for level, title, anchor in headings(text):
        if level in (2, 3) and title != CONTENTS:
            lines.append(f"{'  ' * (level - 2)}- [{title}](#{anchor})")
    return lines


def link_targets(text):
    for number, line in prose_lines(text):
        for match in LINK.finditer(re.sub(r"`[^`]*`", "", line)):
            yield number, match.group(1)


def check(path, faults):
    text = open(path, encoding="utf-8").read()
    folder = os.path.dirname(path)
    for number, target in link_targets(text):
        if re.match(r"^[a-z][a-z0-9+.-]*:", target):
            continue  # an address elsewhere, not this tree's
        file_part, _, anchor = target.partition("#")
        where = os.path.normpath(os.path.join(folder, file_part)) if file_part else path
        if not os.path.exists(where):
            faults.append(f"{path}:{number}: {target} leads to no file ({where})")
            continue
        if anchor:
            if not where.endswith(".md"):
                faults.append(f"{path}:{number}: {target}: an anchor into a file that is no page")
                continue
            anchors = {a for _, _, a in headings(open(where, encoding="utf-8").read())}
            if anchor not in anchors:
                faults.append(f"{path}:{number}: {target}: {where} has no heading #{anchor}")
    titles = [title for _, title, _ in headings(text)]
    if CONTENTS in titles:
        wanted = contents_list(text)
        lines = [line for _, line in prose_lines(text)]
        start = next(i for i, line in enumerate(lines) if HEADING.match(line) and
                     HEADING.match(line).group(2) == CONTENTS) + 1
        have = []
        for line in lines[start:]:
            if HEADING.match(line):
                break
            if line.strip():
                have.append(line.rstrip())
        if have != wanted:
            faults.append(f"{path}: the Contents list is not the page's headings; it should read:\n" +
                          "\n".join(wanted))


def main(args):
    if len(args) == 2 and args[0] == "--contents":
        print("\n".join(contents_list(open(args[1], encoding="utf-8").read())))
        return 0
    if not args or args[0].startswith("-"):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    faults = []
    for path in args:
        check(path, faults)
    for fault in faults:
        print("FAIL:", fault)
    if not faults:
        print(f"links, pictures and contents hold in {len(args)} pages")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
