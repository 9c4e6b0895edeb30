#!/usr/bin/env python3
"""The 32-bit tree's tooling (tools/wine32tree.sh) against trees and folders of its own.

The tooling runs as root and removes folders, so what it must never remove is shown to it on
purpose: a folder of the user's named as the tree, a symbolic link to one. Every case points
MOSSGRAB_WINE32_TREE, HOME and XDG_CACHE_HOME into a temporary folder of its own; the maker is
a stand-in (mmdebstrap, apt and the archive are never reached), and the tree is made under
/var/tmp, since the tooling keeps it out of /tmp.
Run: python3 -m unittest discover -s tests -p 'test_wine32tree.py'
"""
import os
import pathlib
import shutil
import subprocess
import tempfile
import unittest

ROOT = pathlib.Path(__file__).resolve().parent.parent

# Sourced before each case's commands: the tooling, with the maker's outside world stood in for.
# Made as root whoever runs the case; the stand-in mmdebstrap notes each tree it starts.
PRELUDE = """
set -u
source "$MOSSGRAB_ROOT_UNDER_TEST/tools/common.sh"
id() { if [ "${1:-}" = -u ]; then echo "${STAND_IN_UID:-0}"; else command id "$@"; fi; }
debian_archive_address() { echo http://127.0.0.1:9/debian; }
unshare() { while [ "$1" != mmdebstrap ]; do shift; done; "$@"; }
mmdebstrap() {
  local target=${*: -3:1}
  echo "$target" >>"$STAND_IN_LOG"
  mkdir -p "$target/usr/lib/wine" && printf '#!/bin/sh\\n' >"$target/usr/lib/wine/wine" &&
    chmod +x "$target/usr/lib/wine/wine"
}
fetch_qemu_i386() {
  mkdir -p "$1" "$(dirname "$2")" &&
    printf '#!/bin/sh\\necho "qemu-i386 version 10.0.0 (stand-in)"\\n' >"$2" && chmod +x "$2"
}
"""


def scratch_folder():
    """A temporary folder outside /tmp (the tooling refuses a tree there), or None."""
    for parent in ("/var/tmp", os.environ.get("TMPDIR", "")):
        if parent and not parent.startswith("/tmp") and os.access(parent, os.W_OK):
            return tempfile.mkdtemp(prefix="mossgrab-tree-test-", dir=parent)
    return None


class Wine32TreeCase(unittest.TestCase):
    def setUp(self):
        folder = scratch_folder()
        if folder is None:
            self.skipTest("no writable temporary folder outside /tmp")
        self.folder = pathlib.Path(folder)
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.home = self.folder / "home"
        self.cache = self.folder / "cache"
        self.home.mkdir()
        self.tree = self.cache / "mossgrab" / "wine32-tree"
        self.log = self.folder / "mmdebstrap.log"

    def run_tooling(self, commands, **env_changes):
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": str(self.home),
               "XDG_CACHE_HOME": str(self.cache), "MOSSGRAB_WINE32_TREE": str(self.tree),
               "MOSSGRAB_ROOT_UNDER_TEST": str(ROOT), "STAND_IN_LOG": str(self.log)}
        for name, value in env_changes.items():
            if value is None:
                env.pop(name, None)
            else:
                env[name] = value
        return subprocess.run(["bash", "-c", PRELUDE + commands], env=env, cwd=self.folder,
                              capture_output=True, text=True, timeout=120)

    def makings(self):
        return self.log.read_text().splitlines() if self.log.exists() else []

    def user_folder(self, path):
        """A folder of the user's, with something worth keeping in it."""
        path.mkdir(parents=True)
        (path / "thesis.txt").write_text("three years of work\n")
        return path

    def assert_untouched(self, path):
        self.assertEqual((path / "thesis.txt").read_text(), "three years of work\n")
        self.assertEqual(sorted(p.name for p in path.iterdir()), ["thesis.txt"])


class RemovesOnlyWhatItMade(Wine32TreeCase):
    def test_a_folder_of_the_users_named_as_the_tree_is_left_untouched(self):
        making = self.tree.with_name("wine32-tree.making")
        for name, at in (("the tree", self.tree), ("its making folder", making)):
            for command in ("wine32_tree_make", "wine32_tree_remove"):
                with self.subTest(name=name, command=command):
                    self.user_folder(at)
                    try:
                        result = self.run_tooling(command)
                        self.assertNotEqual(result.returncode, 0, result.stdout)
                        self.assertIn(f"{at} was not made here", result.stderr)
                        self.assert_untouched(at)
                        self.assertEqual(self.makings(), [])
                    finally:
                        shutil.rmtree(at, True)

    def test_a_symbolic_link_named_as_the_tree_is_refused(self):
        # Even one to a folder that carries the tree's mark: what it points to is not ours.
        marked = self.user_folder(self.folder / "marked")
        (marked / ".mossgrab-wine32-tree").write_text("mossgrab wine32 tree 0\n")
        for target in (self.user_folder(self.folder / "elsewhere"), marked):
            self.tree.parent.mkdir(parents=True, exist_ok=True)
            self.tree.symlink_to(target)
            kept = sorted(p.name for p in target.iterdir())
            for command in ("wine32_tree_make", "wine32_tree_remove"):
                with self.subTest(target=target.name, command=command):
                    result = self.run_tooling(command)
                    self.assertNotEqual(result.returncode, 0, result.stdout)
                    self.assertIn(f"{self.tree} is a symbolic link; not removed", result.stderr)
                    self.assertTrue(self.tree.is_symlink())
                    self.assertEqual(sorted(p.name for p in target.iterdir()), kept)
                    self.assertEqual(self.makings(), [])
            self.tree.unlink()

    def test_a_file_named_as_the_tree_is_refused(self):
        self.tree.parent.mkdir(parents=True)
        self.tree.write_text("not a tree\n")
        result = self.run_tooling("wine32_tree_remove")
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("is not a folder made here", result.stderr)
        self.assertEqual(self.tree.read_text(), "not a tree\n")

    def test_an_empty_folder_named_as_the_tree_gives_way_to_the_tree(self):
        self.tree.mkdir(parents=True)
        result = self.run_tooling("wine32_tree_make && wine32_tree_ready")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.makings(), [f"{self.tree}.making/tree"])

    def test_the_tree_made_here_is_removed_with_its_lock(self):
        result = self.run_tooling("wine32_tree_make && wine32_tree_remove")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn(f"Removed {self.tree}", result.stdout)
        self.assertEqual(sorted(p.name for p in self.tree.parent.iterdir()), [])


class MakesAgainWhatIsHalfMade(Wine32TreeCase):
    def test_a_half_made_tree_is_made_again(self):
        making = self.tree.with_name("wine32-tree.making")
        cases = {
            "a making folder cut short": lambda: (
                making.mkdir(parents=True),
                (making / ".mossgrab-wine32-tree-making").write_text("an earlier try\n"),
                (making / "tree" / "usr").mkdir(parents=True)),
            "a tree of an older recipe": lambda: (
                (self.tree / "usr").mkdir(parents=True),
                (self.tree / ".mossgrab-wine32-tree").write_text("mossgrab wine32 tree 0\n")),
        }
        for name, leave_behind in cases.items():
            with self.subTest(name):
                leave_behind()
                result = self.run_tooling("wine32_tree_make && wine32_tree_ready")
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertIn("The tree is made", result.stdout)
                self.assertEqual(self.makings(), [f"{making}/tree"])
                self.assertFalse(making.exists())
                self.assertTrue((self.tree / "usr/local/bin/qemu-i386").exists())
                self.assertEqual(self.run_tooling("wine32_tree_remove").returncode, 0)
                self.log.unlink()

    def test_a_whole_tree_is_not_made_again(self):
        result = self.run_tooling("wine32_tree_make && wine32_tree_make")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(len(self.makings()), 1)


class FindsTheTree(Wine32TreeCase):
    def path(self, **env):
        result = self.run_tooling("wine32_tree_path", MOSSGRAB_WINE32_TREE=None, **env)
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout.strip()

    def test_where_the_tree_is(self):
        nobody_home = subprocess.run(["getent", "passwd", "nobody"], capture_output=True,
                                     text=True).stdout.split(":")[5:6]
        rows = [
            ("the user's cache", {}, f"{self.cache}/mossgrab/wine32-tree"),
            ("no cache named", {"XDG_CACHE_HOME": None}, f"{self.home}/.cache/mossgrab/wine32-tree"),
            ("a relative cache is ignored", {"XDG_CACHE_HOME": "cache"},
             f"{self.home}/.cache/mossgrab/wine32-tree"),
            ("an empty cache is ignored", {"XDG_CACHE_HOME": ""},
             f"{self.home}/.cache/mossgrab/wine32-tree"),
        ]
        if nobody_home:
            rows += [
                ("under sudo, the invoking user's cache",
                 {"XDG_CACHE_HOME": None, "SUDO_USER": "nobody"},
                 f"{nobody_home[0]}/.cache/mossgrab/wine32-tree"),
                ("under sudo, a relative cache is ignored too",
                 {"XDG_CACHE_HOME": "cache", "SUDO_USER": "nobody"},
                 f"{nobody_home[0]}/.cache/mossgrab/wine32-tree"),
                ("a user's own SUDO_USER is not theirs to follow",
                 {"XDG_CACHE_HOME": None, "SUDO_USER": "nobody", "STAND_IN_UID": "1000"},
                 f"{self.home}/.cache/mossgrab/wine32-tree"),
            ]
        for name, env, expected in rows:
            with self.subTest(name):
                self.assertEqual(self.path(**env), expected)


class BindsTheCheckoutWithoutWritingIntoTheTree(Wine32TreeCase):
    def test_the_mount_point_is_made_beside_the_tree_not_in_it(self):
        if shutil.which("unshare") is None or subprocess.run(
                ["unshare", "--user", "--map-root-user", "--mount", "true"],
                capture_output=True).returncode != 0:
            self.skipTest("this machine cannot make a user and mount namespace")
        tree = self.folder / "tree"
        (tree / "usr/bin").mkdir(parents=True)
        (tree / "usr/bin/wine").write_text("loader\n")
        (tree / "etc-file").write_text("setting\n")
        (tree / "bin").symlink_to("usr/bin")
        checkout = self.folder / "checkout"
        checkout.mkdir()
        (checkout / "CMakeLists.txt").write_text("project\n")
        before = sorted(str(p.relative_to(tree)) for p in tree.rglob("*"))
        for path in ("/work/wt/checkout", "/usr/src/checkout"):
            with self.subTest(path):
                result = self.run_tooling(
                    f'command unshare --user --map-root-user --mount --propagation private bash -c '
                    f'\'source "$MOSSGRAB_ROOT_UNDER_TEST/tools/common.sh" && '
                    f'wine32_tree_mount_point "$1" "$2" && mount --rbind "$3" "$1$2" && '
                    f'cat "$1$2/CMakeLists.txt" "$1/bin/wine" "$1/etc-file"\' '
                    f'check "{tree}" "{path}" "{checkout}"')
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stdout, "project\nloader\nsetting\n")
                self.assertEqual(sorted(str(p.relative_to(tree)) for p in tree.rglob("*")), before)


if __name__ == "__main__":
    unittest.main()
