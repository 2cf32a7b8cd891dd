#!/usr/bin/env python3
"""ledgerly-list.exe under Wine against ledgerly-list on Linux, on one real tree.

The two must give the same file lines once the separator, the drive prefix and the dates are
accounted for (under Wine the creation time is the modification time, which the tree sets; on
Linux it is the birth time, so the Linux side lists without dates). The folders come in the
Windows order ('\\' sorts after the digits: "a2" before "a\\b"), the bytes are CR LF and never
CR CR LF, and the options, exit statuses and messages are the same.

Usage: list_exe_test.py WINE_RUN LEDGERLY_LIST_EXE LEDGERLY_LIST WORK_FOLDER
"""
import calendar
import os
import subprocess
import sys
import tempfile
import threading
import time
import unittest

WINE_RUN, EXE, LINUX_LIST, WORK = map(os.path.abspath, sys.argv[1:5])
DATE = "2005/07/27 16:04:48"
INSTANT = calendar.timegm((2005, 7, 27, 16, 4, 48))
ENV = dict(os.environ, TZ="UTC")

# Relative path (with '/') and content of every file of the tree.
FILES = {
    "top.txt": "hello",
    "Big.bin": "x" * 5000,
    "a2/two.txt": "12",
    "a/b/deep.txt": "1234",
    "a/b.c": "",
    "B/upper.txt": "u",
    "データ 2024/日本語の名前.txt": "日本",
    "Ελληνικά/αρχείο.dat": "",
    # Names that Win32 path handling would trim, walked into like any other folder.
    "dirtrail./inner.txt": "abc",
    "dirtrail./space /x.txt": "1",
}
EMPTY_FOLDERS = ["空のフォルダ", "a/empty"]
# Listings made while a folder of the tree keeps being swapped for a link.
RACE_RUNS = 100


def windows_path(linux_path):
    return "Z:" + linux_path.replace("/", "\\")


def run(argv, cwd=None):
    return subprocess.run(argv, capture_output=True, env=ENV, cwd=cwd, timeout=300)


def run_exe(*args, cwd=None):
    return run([WINE_RUN, EXE, *args], cwd=cwd)


def run_linux(*args):
    return run([LINUX_LIST, *args])


def file_lines(listing):
    """The file lines of every block: what follows each header's empty line."""
    lines = []
    in_files = False
    for line in listing.decode("utf-8").split("\r\n"):
        if line.startswith("Date and Time : "):
            in_files = False
        elif line == "" and not in_files:
            in_files = True
        elif in_files and line:
            lines.append(line)
    return lines


def messages(stderr):
    """The program's own message lines; Wine may add lines of its own."""
    text = stderr.decode("utf-8").replace("\r\n", "\n")
    return [line for line in text.split("\n") if line.startswith("ledgerly-list: ")]


def windows_order(lines, folder_of):
    """Lines ordered as the Windows build orders folders: by the bytes of their paths with '\\'
    and without the one that ends them."""
    return sorted(lines, key=lambda line: folder_of(line).encode("utf-8"))


def folder_named(warning):
    """A warning up to the folder it names, without the system's reason."""
    return warning.split("': ", 1)[0] + "'"


class ListExe(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not os.access(LINUX_LIST, os.X_OK):
            raise AssertionError(f"{LINUX_LIST} is missing: build the ci preset first")
        cls.work = tempfile.TemporaryDirectory(dir=WORK, prefix="list-exe-")
        cls.tree = os.path.join(cls.work.name, "tree")
        for relative, content in FILES.items():
            path = os.path.join(cls.tree, relative)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(content)
        for relative in EMPTY_FOLDERS:
            os.makedirs(os.path.join(cls.tree, relative), exist_ok=True)
        for folder, _, names in os.walk(cls.tree):
            for name in names:
                os.utime(os.path.join(folder, name), (INSTANT, INSTANT))
        cls.linux_root = cls.tree + "/"
        cls.windows_root = windows_path(cls.linux_root)

    @classmethod
    def tearDownClass(cls):
        cls.work.cleanup()

    def test_txt_lines_match_linux_in_the_windows_order(self):
        bare = ["--no-free", "--no-path"]
        linux = run_linux("--no-date", *bare, self.linux_root)
        windows = run_exe(*bare, self.windows_root)
        self.assertEqual((linux.returncode, windows.returncode), (0, 0), windows.stderr)
        expected = windows_order(
            [DATE + line.replace("/", "\\") for line in file_lines(linux.stdout)],
            lambda line: line.split(" : ", 1)[1].rpartition("\\")[0])
        self.assertEqual(file_lines(windows.stdout), expected)
        self.assertEqual(len(expected), len(FILES))

    def test_csv_lines_match_linux_in_the_windows_order(self):
        bare = ["--csv", "--no-free", "--no-path", "--no-volume"]
        linux = run_linux("--no-date", *bare, self.linux_root)
        windows = run_exe(*bare, self.windows_root)
        self.assertEqual((linux.returncode, windows.returncode), (0, 0), windows.stderr)
        expected = windows_order(
            [f'"{DATE}",' + line.replace(self.linux_root, self.windows_root).replace("/", "\\")
             for line in file_lines(linux.stdout)],
            lambda line: line.split('","')[2].rstrip("\\"))
        self.assertEqual(file_lines(windows.stdout), expected)

    def test_a2_comes_before_a_backslash_b(self):
        lines = file_lines(run_exe("--no-free", "--no-date", "--no-size", self.windows_root).stdout)
        self.assertLess(lines.index("a2\\two.txt"), lines.index("a\\b\\deep.txt"))
        self.assertLess(lines.index("B\\upper.txt"), lines.index("a\\b.c"))

    def test_every_line_break_is_one_cr_lf(self):
        out = run_exe(self.windows_root, "--csv", self.windows_root).stdout
        self.assertTrue(out.startswith(b"\r\nDate and Time : "), out[:40])
        self.assertTrue(out.endswith(b"\r\n"))
        self.assertNotIn(b"\r\r", out)
        self.assertEqual(out.count(b"\n"), out.count(b"\r\n"))

    def test_folder_arguments_are_made_absolute(self):
        parent, name = os.path.split(self.tree)
        cases = [
            ("relative to the current folder", [name], parent),
            ("with forward slashes", ["Z:" + self.tree], None),
            ("already absolute and ending in '\\'", [self.windows_root], None),
        ]
        for what, args, cwd in cases:
            with self.subTest(what):
                result = run_exe("--no-free", *args, cwd=cwd)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertIn(f"\r\nStarting Path : {self.windows_root}\r\n",
                              result.stdout.decode("utf-8"))
        japanese = os.path.join(self.tree, "データ 2024")
        result = run_exe("--no-free", "--no-date", "--no-size", windows_path(japanese))
        self.assertIn(f"\r\nStarting Path : {windows_path(japanese)}\\\r\n",
                      result.stdout.decode("utf-8"))
        self.assertEqual(file_lines(result.stdout), ["日本語の名前.txt"])

    def test_links_to_folders_are_files_never_walked_into(self):
        # Wine shows a link as a reparse point with sizes of its own making, and hides a link
        # whose target is missing: the names are compared, on links to folders and files.
        links = os.path.join(self.work.name, "links")
        os.makedirs(os.path.join(links, "a", "b"))
        with open(os.path.join(links, "a", "b", "f.txt"), "w") as f:
            f.write("x")
        os.symlink("..", os.path.join(links, "a", "loop"))
        os.symlink("a/b", os.path.join(links, "to-b"))
        os.symlink("a/b/f.txt", os.path.join(links, "to-file"))
        outside = os.path.join(self.work.name, "outside-of-links")
        os.makedirs(outside)
        with open(os.path.join(outside, "secret.txt"), "w") as f:
            f.write("s")
        os.symlink(outside, os.path.join(links, "to-outside"))
        bare = ["--no-free", "--no-date", "--no-size"]
        linux = file_lines(run_linux(*bare, links + "/").stdout)
        windows = file_lines(run_exe(*bare, windows_path(links)).stdout)
        self.assertEqual(windows, [line.replace("/", "\\") for line in linux])
        self.assertEqual(windows, ["to-b", "to-file", "to-outside", "a\\loop", "a\\b\\f.txt"])

    def test_names_with_characters_windows_forbids_keep_their_size(self):
        # Linux allows '?', '*' and '\\' in a name; the folder's own records give their sizes.
        odd = os.path.join(self.work.name, "odd")
        names = {"q?mark.txt": "12345", "star*.txt": "1", "back\\slash.txt": "22"}
        os.makedirs(odd)
        for name, content in names.items():
            path = os.path.join(odd, name)
            with open(path, "w") as f:
                f.write(content)
            os.utime(path, (INSTANT, INSTANT))
        result = run_exe("--no-free", "--no-path", windows_path(odd))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(file_lines(result.stdout),
                         [f"{DATE}{len(content):12} : {name}"
                          for name, content in sorted(names.items())])

    def test_a_folder_swapped_for_a_link_never_leads_out_of_the_tree(self):
        # While the listings run, "zzz" keeps turning into a link to a folder outside the tree
        # and back. However the swaps fall, no listing may hold a file from outside.
        race = tempfile.mkdtemp(dir=self.work.name, prefix="race-")
        start = os.path.join(race, "start")
        outside = os.path.join(race, "outside")
        for relative in ["top.txt", "zzz/inside.txt", "zzz/etc/inside2.txt"]:
            os.makedirs(os.path.dirname(os.path.join(start, relative)), exist_ok=True)
            open(os.path.join(start, relative), "w").close()
        for relative in ["etc/outside-passwd", "bin/outside-sh", "outside-top"]:
            os.makedirs(os.path.dirname(os.path.join(outside, relative)), exist_ok=True)
            open(os.path.join(outside, relative), "w").close()
        zzz = os.path.join(start, "zzz")
        stop = threading.Event()

        def swap():
            while not stop.is_set():
                os.rename(zzz, zzz + ".orig")
                os.symlink(outside, zzz)
                time.sleep(0.0005)
                os.unlink(zzz)
                os.rename(zzz + ".orig", zzz)
                time.sleep(0.0005)

        swapper = threading.Thread(target=swap)
        swapper.start()
        left = []
        try:
            for run_number in range(RACE_RUNS):
                result = run_exe("--no-free", "--no-date", "--no-size", windows_path(start))
                self.assertIn(result.returncode, (0, 1), result.stderr)
                lines = file_lines(result.stdout)
                self.assertIn("top.txt", lines, f"run {run_number}: {result.stderr!r}")
                if any("outside-" in line for line in lines):
                    left.append(run_number)
        finally:
            stop.set()
            swapper.join()
        self.assertEqual(left, [], f"{len(left)} of {RACE_RUNS} runs listed files from outside the tree")

    def test_statuses_and_messages_match_linux(self):
        missing = os.path.join(self.work.name, "missing")
        cases = [
            ("a folder that cannot be read", [missing], 1),
            ("one of two folders cannot be read", [self.linux_root, missing], 1),
            ("an unknown option", ["--bogus", self.linux_root], 2),
            ("no folder", ["--csv"], 2),
            ("an empty folder argument", [""], 2),
        ]
        for what, args, status in cases:
            with self.subTest(what):
                linux = run_linux(*args)
                windows = run_exe(*[windows_path(a) if a.startswith("/") else a for a in args])
                self.assertEqual(linux.returncode, status, linux.stderr)
                self.assertEqual(windows.returncode, status, windows.stderr)
                to_windows = [
                    m.replace(self.linux_root, self.windows_root)
                    .replace(missing + "/", windows_path(missing) + "\\")
                    for m in messages(linux.stderr)]
                got = messages(windows.stderr)
                if status == 1:
                    # The reason after the folder is each system's own words; the warnings
                    # name the same folders.
                    self.assertEqual([folder_named(m) for m in got],
                                     [folder_named(m) for m in to_windows])
                    self.assertEqual(folder_named(got[0]),
                                     f"ledgerly-list: cannot read folder '{windows_path(missing)}\\'")
                    self.assertEqual(len(file_lines(windows.stdout)),
                                     len(file_lines(linux.stdout)))
                else:
                    self.assertEqual(got, to_windows)
                    self.assertEqual(windows.stdout, b"")

    def test_help_and_version_are_the_same_bytes(self):
        for option in ["--help", "--version"]:
            with self.subTest(option):
                linux = run_linux(option)
                windows = run_exe(option)
                self.assertEqual((linux.returncode, windows.returncode), (0, 0))
                self.assertEqual(windows.stdout, linux.stdout)


if __name__ == "__main__":
    # The Linux ledgerly-list comes from another build tree (preset ci), which a fresh clone
    # lacks: then there is nothing to compare with, which is not a failure of ledgerly-list.exe.
    if not os.access(LINUX_LIST, os.X_OK):
        print(f"SKIP: {LINUX_LIST} is missing, so ledgerly-list.exe has nothing to be compared "
              "with; build it with 'cmake --preset ci && cmake --build --preset ci --target "
              "ledgerly-list' (bash scripts/test-windows does)")
        sys.exit(77)
    unittest.main(argv=sys.argv[:1], verbosity=2)
