#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks that every relative link in the given Markdown files (and in the .md
files under the given folders) leads to a file or folder that exists and, when
it names an anchor, to a heading of that page. External links are not followed.
Prints each broken link as FILE:LINE and exits 1 when there is one.
Usage: check_links.py PATH..."""
import functools
import pathlib
import re
import sys

# [text](target) and ![alt](target), with an optional "title"; and [name]: target.
INLINE_LINK = re.compile(r"!?\[(?:[^\[\]]|\[[^\]]*\])*\]\(\s*<?([^)\s>]*)>?(?:\s+\"[^\"]*\")?\s*\)")
REFERENCE_LINK = re.compile(r"^\s{0,3}\[[^\]]+\]:\s*<?(\S+?)>?(?:\s.*)?$")
CODE_SPAN = re.compile(r"(`+).*?\1")
HEADING = re.compile(r"^\s{0,3}(#{1,6})\s+(.*?)\s*#*\s*$")
FENCE = re.compile(r"^\s{0,3}(```|~~~)")
SCHEME = re.compile(r"^[a-zA-Z][a-zA-Z0-9+.-]*:")


def prose_lines(text):
    """(line number, line) for every line outside fenced code blocks."""
    fence = None
    for number, line in enumerate(text.split("\n"), 1):
        opened = FENCE.match(line)
        if fence:
            if opened and opened.group(1) == fence:
                fence = None
        elif opened:
            fence = opened.group(1)
        else:
            yield number, line


def slug(heading):
    """The anchor a heading gets on the web page, as GitHub makes it."""
    text = re.sub(r"!?\[([^\]]*)\]\([^)]*\)", r"\1", heading)  # a link keeps its text
    text = text.lower()
    text = re.sub(r"[^\w\- ]", "", text)  # punctuation and code marks go; letters, digits, _ and - stay
    return text.replace(" ", "-")


@functools.cache
def anchors(page):
    """Every anchor of PAGE's headings; a repeated one gets -1, -2 ... as on the web."""
    found, times = set(), {}
    for _, line in prose_lines(page.read_text(encoding="utf-8")):
        heading = HEADING.match(line)
        if heading:
            base = slug(heading.group(2))
            n = times.get(base, 0)
            times[base] = n + 1
            found.add(f"{base}-{n}" if n else base)
    return found


def links(text):
    for number, line in prose_lines(text):
        reference = REFERENCE_LINK.match(line)
        if reference:
            yield number, reference.group(1)
            continue
        for match in INLINE_LINK.finditer(CODE_SPAN.sub("", line)):
            yield number, match.group(1)


def problem(page, target):
    """Why TARGET, written in PAGE, leads nowhere, or None when it resolves."""
    if not target or SCHEME.match(target) or target.startswith("//"):
        return None
    path, _, anchor = target.partition("#")
    resolved = (page.parent / path).resolve() if path else page
    if not resolved.exists():
        return f"no file {path}"
    if anchor and resolved.suffix == ".md" and anchor not in anchors(resolved):
        return f"no heading #{anchor} in {resolved.name}"
    return None


def pages(paths):
    for path in map(pathlib.Path, paths):
        if path.is_dir():
            yield from sorted(path.rglob("*.md"))
        else:
            yield path


def main(paths):
    if not paths:
        sys.exit(__doc__.split("\n")[-1])
    broken = checked = 0
    for page in pages(paths):
        if not page.is_file():
            print(f"{page}: no such Markdown file")
            broken += 1
            continue
        for number, target in links(page.read_text(encoding="utf-8")):
            checked += 1
            why = problem(page, target)
            if why:
                print(f"{page}:{number}: broken link ({target}): {why}")
                broken += 1
    print(f"check_links: {checked} links, {broken} broken")
    return 1 if broken else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
