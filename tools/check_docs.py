#!/usr/bin/env python3
"""Keeps README.md and docs/*.md true to the tree they describe.

For each document: every relative link and picture names a file of the tree (and a "#part"
after it a heading of that file); every "./dev COMMAND" names a command ./dev has, read from
./dev's own case labels; every path named in backticks, or as a word of a command in a code
block, exists, apart from what only a build, an install or a download makes (ALLOWED below). And every docs/*.md is linked from README.md.

Prints one line per fault, FILE:LINE: ..., and a closing line "N passed, M failed" with one
check per document and one for the README's links to docs/. Exits non-zero on any fault.
Run from anywhere: python3 tools/check_docs.py
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent

# Named in backticks, but made by a build, an install or a download, never in the tree.
ALLOWED_PREFIXES = ("build", "~/", "DIR/")  # build/, build-asan/, build-win32-release/, ...
ALLOWED_NAMES = {
    "My Videos",          # made beside the program on the first download
    "youtube.0",          # the last watch page, in the current folder
    "README.txt",         # written into the portable folder and the zip
    "Mossgrab/",          # the Linux archive, unpacked
}

# A span without a "/" is taken for a file's name only when it ends like one of these (not
# ".exe": the programs named so are built, or are Windows' own).
FILE_ENDINGS = re.compile(
    r"^[\w.+-]+\.(md|png|cpp|h|sh|py|cmake|txt|in|json|ini|rc|xml|flv|zip|gz|desktop|ico|qrc|supp)$")
LINK = re.compile(r"!?\[[^\]]*\]\(([^)\s]+)(?:\s+\"[^\"]*\")?\)")
CODE_SPAN = re.compile(r"`([^`\n]+)`")
DEV_COMMAND = re.compile(r"(?<![\w/.])\./dev[ \t]+([a-z][\w-]*)")


def dev_commands():
    """The commands of ./dev: the labels of its `case "$cmd" in`, read from the script."""
    text = (ROOT / "dev").read_text()
    block = re.search(r'case "\$cmd" in\n(.*?)\nesac', text, re.S)
    if not block:
        sys.exit("tools/check_docs.py: ./dev has no 'case \"$cmd\" in' to read its commands from")
    commands = set()
    for label in re.findall(r"^  ([\w|-]+)\)", block.group(1), re.M):
        commands.update(label.split("|"))
    return commands


def slug(heading):
    """The anchor a heading gets: lower case, punctuation dropped, blanks as dashes."""
    text = re.sub(r"[^\w\- ]", "", heading.strip().lower())
    return text.replace(" ", "-")


def anchors(path):
    found, seen = set(), {}
    in_fence = False
    for line in path.read_text().splitlines():
        if line.startswith("```"):
            in_fence = not in_fence
        elif not in_fence and line.startswith("#"):
            base = slug(line.lstrip("#"))
            count = seen.get(base, 0)
            seen[base] = count + 1
            found.add(base if count == 0 else f"{base}-{count}")
    return found


def files_by_name():
    names = set()
    for path in ROOT.rglob("*"):
        parts = path.relative_to(ROOT).parts
        if parts and (parts[0].startswith("build") or parts[0] == ".git"):
            continue
        names.add(path.name)
    return names


def is_placeholder(span):
    return (" " in span or "\\" in span or "://" in span
            or any(c in span for c in "<>*$=?{}[]|…")
            or "..." in span
            or re.search(r"\b(VERSION|DIR|NxN|N)\b", span) is not None
            or span.startswith(("-", ".", "/")))


def check_path(span, names):
    """None when the span is no path or names something that exists; else why not."""
    span = span.rstrip(":,")
    if is_placeholder(span):
        return None
    if span in ALLOWED_NAMES or span.startswith(ALLOWED_PREFIXES):
        return None
    if "/" in span:
        return None if (ROOT / span).exists() else "no such file or folder in the tree"
    if FILE_ENDINGS.match(span):
        return None if span in names else "no file of that name in the tree"
    return None


def path_words(text):
    """The words of a command line that look like paths: those with a "/" in them."""
    text = text.replace("My Videos", "My_Videos")  # one name, though it has a blank
    return [w.strip("\"'(),;").replace("My_Videos", "My Videos") for w in text.split() if "/" in w]


def check_document(path, commands, names):
    faults = []
    in_fence = False
    relative = path.relative_to(ROOT)
    for number, line in enumerate(path.read_text().splitlines(), start=1):
        where = f"{relative}:{number}"
        for command in DEV_COMMAND.findall(line):
            if command not in commands:
                faults.append(f"{where}: ./dev {command}: ./dev has no such command "
                              f"(it has {', '.join(sorted(commands))})")
        if line.startswith("```"):
            in_fence = not in_fence
            continue
        if in_fence:
            # A command or a listing: its words with a "/" in them name paths.
            for word in path_words(line):
                why = check_path(word, names)
                if why:
                    faults.append(f"{where}: {word}: {why}")
            continue
        for span in CODE_SPAN.findall(line):
            for word in path_words(span) if " " in span else [span]:
                why = check_path(word, names)
                if why:
                    faults.append(f"{where}: `{word}`: {why}")
        for target in LINK.findall(CODE_SPAN.sub("", line)):
            if re.match(r"^[a-z]+:", target):
                continue  # an address, not a file
            file_part, _, anchor = target.partition("#")
            linked = (path.parent / file_part).resolve() if file_part else path
            if not linked.exists():
                faults.append(f"{where}: link {target}: no such file")
            elif anchor and linked.suffix == ".md" and anchor not in anchors(linked):
                faults.append(f"{where}: link {target}: {linked.name} has no heading #{anchor}")
    return faults


def readme_links_every_document(documents):
    readme = (ROOT / "README.md").read_text()
    linked = {pathlib.PurePosixPath(t.partition("#")[0]).as_posix() for t in LINK.findall(readme)}
    return [f"README.md: docs/{d.name} is not linked from the README"
            for d in documents if f"docs/{d.name}" not in linked]


def main():
    commands = dev_commands()
    names = files_by_name()
    documents = sorted((ROOT / "docs").glob("*.md"))
    passed = failed = 0
    for path in [ROOT / "README.md", *documents]:
        faults = check_document(path, commands, names)
        for fault in faults:
            print(fault)
        if faults:
            failed += 1
        else:
            passed += 1
    faults = readme_links_every_document(documents)
    for fault in faults:
        print(fault)
    failed, passed = (failed + 1, passed) if faults else (failed, passed + 1)
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
