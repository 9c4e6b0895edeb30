#!/usr/bin/env python3
"""The documents check against small trees of its own, each with one fault in it.

A check that grows lenient passes the real documents just as well as a strict one, so only
trees with known faults show that it still sees them. Each tree is made in a temporary folder
and removed again; the check runs as the suite runs it, as a command, with --root.
Run: python3 -m unittest discover -s tests -p 'test_check_docs.py'
"""
import pathlib
import subprocess
import sys
import tempfile
import unittest

CHECK = pathlib.Path(__file__).resolve().parent.parent / "tools" / "check_docs.py"

DEV = """#!/usr/bin/env bash
cmd=${1:-run}
case "$cmd" in
  run) echo run ;;
  test|bench) echo more ;;
  *) exit 2 ;;
esac
"""

README = """# The program

Start it with `./dev run`; see [the guide](docs/guide.md) and
[its part on tests](docs/guide.md#running-the-tests).

```
./dev test
tools/helper.sh --help
```
"""

GUIDE = """# Guide

The helper is `tools/helper.sh`; back to the [README](../README.md).

## Running the tests

`./dev bench` times it.
"""


def make_tree(folder, changes):
    """The clean tree, then CHANGES: {relative path: new text, or None to leave it out}."""
    files = {"dev": DEV, "README.md": README, "docs/guide.md": GUIDE,
             "tools/helper.sh": "#!/bin/sh\n"}
    files.update(changes)
    for name, text in files.items():
        if text is not None:
            path = folder / name
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text)


def run_check(changes):
    with tempfile.TemporaryDirectory() as folder:
        make_tree(pathlib.Path(folder), changes)
        result = subprocess.run([sys.executable, str(CHECK), "--root", folder],
                                capture_output=True, text=True, check=False)
    return result.returncode, result.stdout.splitlines()


class CheckDocsTest(unittest.TestCase):
    def test_clean_tree_passes(self):
        status, lines = run_check({})
        self.assertEqual((status, lines), (0, ["3 passed, 0 failed"]))

    def test_each_fault_is_reported_once_where_it_is(self):
        cases = [  # (what, changes, the one fault line expected)
            ("broken anchor",
             {"README.md": README.replace("#running-the-tests", "#running-tests")},
             "README.md:4: link docs/guide.md#running-tests: guide.md has no heading "
             "#running-tests"),
            ("missing file",
             {"docs/guide.md": GUIDE.replace("../README.md", "../INSTALL.md")},
             "docs/guide.md:3: link ../INSTALL.md: no such file"),
            ("unknown ./dev command",
             {"docs/guide.md": GUIDE.replace("./dev bench", "./dev benchmark")},
             "docs/guide.md:7: ./dev benchmark: ./dev has no such command "
             "(it has bench, run, test)"),
            ("missing path in a code span",
             {"tools/helper.sh": None, "README.md": README.replace("tools/helper.sh", "tools")},
             "docs/guide.md:3: `tools/helper.sh`: no such file or folder in the tree"),
            ("missing path in a code block",
             {"README.md": README.replace("tools/helper.sh --help", "tools/other.sh --help")},
             "README.md:8: tools/other.sh: no such file or folder in the tree"),
            ("unlinked document",
             {"docs/extra.md": "# Extra\n"},
             "README.md: docs/extra.md is not linked from the README"),
            ("link whose text wraps onto a second line",
             {"README.md": README.replace("[its part on tests](docs/guide.md#running-the-tests)",
                                          "[its part\non tests](docs/gide.md)")},
             "README.md:4: link docs/gide.md: no such file"),
        ]
        for what, changes, fault in cases:
            with self.subTest(what):
                status, lines = run_check(changes)
                self.assertEqual(status, 1)
                self.assertEqual(lines[:-1], [fault])
                self.assertRegex(lines[-1], r"^\d+ passed, 1 failed$")

    def test_links_inside_code_are_not_followed(self):
        text = README + "\n`[not a link](nowhere.md)`\n\n```\n[nor this](nowhere.md)\n```\n"
        self.assertEqual(run_check({"README.md": text})[0], 0)


if __name__ == "__main__":
    unittest.main()
