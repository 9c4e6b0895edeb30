#!/usr/bin/env python3
"""Keeps README.md and docs/*.md true to the tree they describe.

For each document: every relative link and picture names a file of the tree (and a "#part"
after it a heading of that file); every "./dev COMMAND" names a command ./dev has, read from
./dev's own case labels; every path named in backticks, or as a word of a command in a code
block, exists, apart from what only a build, an install or a download makes (ALLOWED below). And every docs/*.md is linked from README.md.

Prints one line per fault, FILE:LINE: ..., and a closing line "N passed, M failed" with one
check per document and one for the README's links to docs/. Exits non-zero on any fault.
Run from anywhere: python3 tools/check_docs.py [--root DIR] (DIR: another tree to check, as the
check's own tests do with small trees of one fault each: tests/test_check_docs.py).
"""
import pathlib
import re
import sys

CHECKOUT = pathlib.Path(__file__).resolve().parent.parent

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


def dev_commands(root):
    """The commands of ./dev: the labels of its `case "$cmd" in`, read from the script."""
    text = (root / "dev").read_text()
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


def prose_lines(path):
    """The document's lines with those of code blocks (and their fences) blanked, so that the
    line numbers stay those of the file."""
    lines, in_fence = [], False
    for line in path.read_text().splitlines():
        if line.startswith("```"):
            in_fence = not in_fence
            lines.append("")
        else:
            lines.append("" if in_fence else line)
    return lines


def anchors(path):
    found, seen = set(), {}
    for line in prose_lines(path):
        if line.startswith("#"):
            base = slug(line.lstrip("#"))
            count = seen.get(base, 0)
            seen[base] = count + 1
            found.add(base if count == 0 else f"{base}-{count}")
    return found


def files_by_name(root):
    names = set()
    for path in root.rglob("*"):
        parts = path.relative_to(root).parts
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


def check_path(root, span, names):
    """None when the span is no path or names something that exists; else why not."""
    span = span.rstrip(":,")
    if is_placeholder(span):
        return None
    if span in ALLOWED_NAMES or span.startswith(ALLOWED_PREFIXES):
        return None
    if "/" in span:
        return None if (root / span).exists() else "no such file or folder in the tree"
    if FILE_ENDINGS.match(span):
        return None if span in names else "no file of that name in the tree"
    return None


def path_words(text):
    """The words of a command line that look like paths: those with a "/" in them."""
    text = text.replace("My Videos", "My_Videos")  # one name, though it has a blank
    return [w.strip("\"'(),;").replace("My_Videos", "My Videos") for w in text.split() if "/" in w]


def check_links(root, path):
    """Every relative link and picture of the document's prose, read across line ends: a link's
    text may wrap onto the next line."""
    faults = []
    lines = prose_lines(path)
    # Code spans are blanked, not removed, so that an offset still gives the line.
    text = CODE_SPAN.sub(lambda m: " " * len(m.group(0)), "\n".join(lines))
    for match in LINK.finditer(text):
        target = match.group(1)
        if re.match(r"^[a-z]+:", target):
            continue  # an address, not a file
        where = f"{path.relative_to(root)}:{text.count(chr(10), 0, match.start()) + 1}"
        file_part, _, anchor = target.partition("#")
        linked = (path.parent / file_part).resolve() if file_part else path
        if not linked.exists():
            faults.append(f"{where}: link {target}: no such file")
        elif anchor and linked.suffix == ".md" and anchor not in anchors(linked):
            faults.append(f"{where}: link {target}: {linked.name} has no heading #{anchor}")
    return faults


def check_document(root, path, commands, names):
    faults = []
    in_fence = False
    relative = path.relative_to(root)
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
                why = check_path(root, word, names)
                if why:
                    faults.append(f"{where}: {word}: {why}")
            continue
        for span in CODE_SPAN.findall(line):
            for word in path_words(span) if " " in span else [span]:
                why = check_path(root, word, names)
                if why:
                    faults.append(f"{where}: `{word}`: {why}")
    return faults + check_links(root, path)


def readme_links_every_document(root, documents):
    readme = "\n".join(prose_lines(root / "README.md"))
    linked = {pathlib.PurePosixPath(t.partition("#")[0]).as_posix() for t in LINK.findall(readme)}
    return [f"README.md: docs/{d.name} is not linked from the README"
            for d in documents if f"docs/{d.name}" not in linked]


def main(argv):
    root = CHECKOUT
    if len(argv) == 2 and argv[0] == "--root":
        root = pathlib.Path(argv[1]).resolve()
    elif argv:
        sys.exit("usage: check_docs.py [--root DIR]")
    commands = dev_commands(root)
    names = files_by_name(root)
    documents = sorted((root / "docs").glob("*.md"))
    passed = failed = 0
    for path in [root / "README.md", *documents]:
        faults = check_document(root, path, commands, names)
        for fault in faults:
            print(fault)
        if faults:
            failed += 1
        else:
            passed += 1
    faults = readme_links_every_document(root, documents)
    for fault in faults:
        print(fault)
    failed, passed = (failed + 1, passed) if faults else (failed, passed + 1)
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
