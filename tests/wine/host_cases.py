#!/usr/bin/env python3
"""fsdpack.exe and fsdunpack.exe under Wine, in what only the host can stage:
standard input closed at the start, a link that leads nowhere, another program
that makes names at native speed just ahead of the extraction, a Unix
signal in the middle of a run, and an archive dropped on the .exe from
Explorer (its Z: path the only argument, the current folder elsewhere).

    host_cases.py FSDPACK_EXE FSDUNPACK_EXE FSDUNPACK_PLAIN_EXE
"""

import os
import pty
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import time
import unittest

PACK = UNPACK = UNPACK_PLAIN = None
HEADER_WORD = 0x7E57


def archive(count, size):
    """An archive of `count` entries of `size` bytes each, and each entry's bytes."""
    table_end = 8 + 8 * count
    slots = b"".join(struct.pack("<II", table_end + i * size, i) for i in range(count))
    entries = [bytes((i * 7 + j) % 251 for j in range(size)) for i in range(count)]
    return struct.pack("<II", count, HEADER_WORD) + slots + b"".join(entries), entries


def name_of(index):
    return "a_%02X.msg.z" % index


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


def wine(tool, arguments, directory, **options):
    return subprocess.Popen(["wine", tool] + arguments, cwd=directory,
                            stdout=options.pop("stdout", subprocess.PIPE),
                            stderr=subprocess.PIPE, **options)


class WineHostCases(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="fsdpack-wine-")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)

    def names(self):
        return sorted(os.listdir(self.dir))

    def test_usage_with_standard_input_closed(self):
        # The usage line waits for Enter; input closed before the start is
        # its end, as input at its end is: the same bytes, status 0.
        for tool in (PACK, UNPACK):
            with self.subTest(tool=os.path.basename(tool)):
                ended = wine(tool, [], self.dir, stdin=subprocess.DEVNULL)
                out, err = ended.communicate(timeout=60)
                self.assertEqual(ended.returncode, 0, err)
                closed = wine(tool, [], self.dir, preexec_fn=lambda: os.close(0))
                closed_out, closed_err = closed.communicate(timeout=60)
                self.assertEqual((closed.returncode, closed_out, closed_err), (0, out, b""))
        self.assertEqual(self.names(), [])

    def test_archive_dropped_on_the_exe(self):
        # Explorer passes the absolute Z: path and starts the program in its
        # own folder: the new archive goes to "new" beside the archive, made
        # for it, and nothing is written where the program runs.
        data, entries = archive(2, 16)
        os.mkdir(self.path("pack"))
        os.mkdir(self.path("exe"))
        self.write(os.path.join("pack", "a.fsd"), data)
        self.write(os.path.join("pack", name_of(1)), b"REPLACED")
        dropped = "Z:" + self.path(os.path.join("pack", "a.fsd")).replace("/", "\\")
        run = wine(PACK, [dropped], self.path("exe"))
        out, err = run.communicate(timeout=60)
        self.assertEqual((run.returncode, err), (0, b""), out)
        self.assertTrue(out.endswith(b"Done.\r\n"), out)
        with open(self.path(os.path.join("pack", "new", "a.fsd")), "rb") as f:
            rebuilt = f.read()
        self.assertEqual(rebuilt[:8], data[:8])
        self.assertTrue(rebuilt.endswith(entries[0] + b"REPLACED"), rebuilt)
        self.assertEqual(os.listdir(self.path("exe")), [])

    def test_name_in_any_script_typed_at_the_prompt(self):
        # A pipe gives bytes, which are UTF-8; a console gives UTF-16.
        data, entries = archive(1, 16)
        name = "\u30c7\u30fc\u30bf.fsd"
        self.write(name, data)
        typed = "\"Z:" + self.path(name).replace("/", "\\") + "\"\r\n"
        run = wine(UNPACK, [], self.dir, stdin=subprocess.PIPE)
        out, err = run.communicate(typed.encode("utf-8"), timeout=60)
        self.assertEqual((run.returncode, err), (0, b""), out)
        self.assertTrue(out.endswith(b"1 file written, 0 kept.\r\nDone.\r\n"), out)
        with open(self.path("\u30c7\u30fc\u30bf_00.msg.z"), "rb") as f:
            self.assertEqual(f.read(), entries[0])

    def test_wildcards_through_cmd(self):
        # cmd passes a pattern on as it was typed: the tool expands it, in
        # the ordinal order of the names, files only.
        data, entries = archive(1, 16)
        for name in ("c.fsd", "a.fsd", "B.fsd", "-y.fsd", "d1.fsd", "data.fsd", "other.fsd"):
            self.write(name, data)
        os.mkdir(self.path("new"))
        os.mkdir(self.path("dir.fsd"))
        listing = b"00000010|00000010\r\n"
        # A name the pattern gives is never taken for an option.
        for tool, pattern, matched in ((PACK, "*.fsd", ["-y.fsd", "B.fsd", "a.fsd", "c.fsd",
                                                         "d1.fsd", "data.fsd", "other.fsd"]),
                                       (UNPACK, "d*.fsd", ["d1.fsd", "data.fsd"])):
            with self.subTest(pattern=pattern):
                command = "%s %s" % (windows_path(tool), pattern)
                run = wine("cmd", ["/c", command], self.dir, stdin=subprocess.DEVNULL)
                out, err = run.communicate(timeout=60)
                self.assertEqual((run.returncode, err), (0, b""), out)
                each = b"1 file written, 0 kept.\r\n" if tool == UNPACK else b""
                expected = b"".join(name.encode() + b":\r\n" + listing + each
                                    for name in matched)
                self.assertTrue(out.endswith(expected + b"Done.\r\n"), out)
        self.assertEqual(sorted(os.listdir(self.path("new"))),
                         ["-y.fsd", "B.fsd", "a.fsd", "c.fsd", "d1.fsd", "data.fsd", "other.fsd"])
        self.assertTrue(os.path.exists(self.path("data_00.msg.z")))
        self.assertFalse(os.path.exists(self.path("a_00.msg.z")))
        # A pattern that matches nothing fails as a missing file, named as typed.
        run = wine("cmd", ["/c", windows_path(PACK) + " x*.fsd"], self.dir,
                   stdin=subprocess.DEVNULL)
        out, err = run.communicate(timeout=60)
        self.assertEqual(run.returncode, 1)
        self.assertIn(b"Cannot open file \"Z:" + self.path("x*.fsd").replace("/", "\\").encode()
                      + b"\". File not found.", err)

    def test_typed_path_with_blanks_without_quotes(self):
        # A path typed at the prompt as it is, blanks and all: the whole line
        # names the file.
        data, entries = archive(1, 16)
        os.mkdir(self.path("my pack"))
        self.write(os.path.join("my pack", "my data.fsd"), data)
        typed = "Z:" + self.path("my pack/my data.fsd").replace("/", "\\") + "\r\n"
        run = wine(UNPACK, [], self.dir, stdin=subprocess.PIPE)
        out, err = run.communicate(typed.encode("utf-8"), timeout=60)
        self.assertEqual((run.returncode, err), (0, b""), out)
        with open(self.path("my pack/my data_00.msg.z"), "rb") as f:
            self.assertEqual(f.read(), entries[0])

    def test_name_in_any_script_typed_into_the_console(self):
        # From a terminal Wine gives the program a console, which is read
        # as UTF-16: the name arrives whole, not in the ANSI code page.
        data, entries = archive(1, 16)
        name = "\u30c7\u30fc\u30bf.fsd"
        self.write(name, data)
        pid, terminal = pty.fork()
        if pid == 0:
            os.chdir(self.dir)
            os.execvp("wine", ["wine", UNPACK])
        shown = b""

        def read_until(text, seconds):
            nonlocal shown
            deadline = time.time() + seconds
            while text not in shown and time.time() < deadline:
                if select.select([terminal], [], [], 0.2)[0]:
                    try:
                        chunk = os.read(terminal, 4096)
                    except OSError:
                        return
                    if not chunk:
                        return
                    shown += chunk

        read_until(b"Usage: fsdunpack", 60)
        # Typed once the console reads keys (the terminal raw), not while
        # the terminal still turns Enter into a line feed of its own.
        deadline = time.time() + 60
        while termios.tcgetattr(terminal)[3] & termios.ICANON and time.time() < deadline:
            time.sleep(0.05)
        os.write(terminal, ('"' + name + '"\r').encode("utf-8"))
        read_until(b"Done.", 60)
        for _ in range(600):
            ended, status = os.waitpid(pid, os.WNOHANG)
            if ended:
                break
            time.sleep(0.1)
        else:
            os.kill(pid, signal.SIGKILL)
            _, status = os.waitpid(pid, 0)
        os.close(terminal)
        self.assertIn(b"1 file written, 0 kept.", shown)
        self.assertEqual(os.waitstatus_to_exitcode(status), 0, shown)
        with open(self.path("\u30c7\u30fc\u30bf_00.msg.z"), "rb") as f:
            self.assertEqual(f.read(), entries[0])

    def test_link_that_leads_nowhere_is_kept(self):
        data, entries = archive(3, 16)
        self.write("a.fsd", data)
        os.symlink("nowhere", self.path(name_of(0)))
        run = wine(UNPACK, ["a.fsd"], self.dir)
        out, err = run.communicate(timeout=60)
        self.assertEqual((run.returncode, err), (0, b""))
        self.assertTrue(out.endswith(b"2 files written, 1 kept.\r\nDone.\r\n"), out)
        self.assertEqual(os.readlink(self.path(name_of(0))), "nowhere")
        for i in (1, 2):
            with open(self.path(name_of(i)), "rb") as f:
                self.assertEqual(f.read(), entries[i])
        self.assertEqual(self.names(), sorted(["a.fsd"] + [name_of(i) for i in range(3)]))

    def test_names_made_just_ahead_are_kept(self):
        # Another program makes names a few entries ahead of the first one
        # not there yet, between the listing and the naming: each it made
        # stays as it made it and counts as kept.
        count = 4000
        data, entries = archive(count, 64)
        for run_number in range(2):
            with self.subTest(run=run_number):
                for name in os.listdir(self.dir):
                    os.remove(self.path(name))
                self.write("a.fsd", data)
                theirs = []
                done = threading.Event()

                def race():
                    front = 0
                    while not done.is_set() and front < count:
                        while front < count and os.path.lexists(self.path(name_of(front))):
                            front += 1
                        for ahead in range(front + 1, min(front + 4, count)):
                            try:
                                fd = os.open(self.path(name_of(ahead)),
                                             os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o644)
                            except FileExistsError:
                                continue
                            os.write(fd, b"USER-%d" % ahead)
                            os.close(fd)
                            theirs.append(ahead)

                racer = threading.Thread(target=race)
                run = wine(UNPACK, ["a.fsd"], self.dir)
                racer.start()
                out, err = run.communicate(timeout=300)
                done.set()
                racer.join()
                self.assertEqual((run.returncode, err), (0, b""))
                kept = len(theirs)
                summary = b"%d files written, %d kept.\r\nDone.\r\n" % (count - kept, kept)
                self.assertTrue(out.endswith(summary), out[-80:])
                mine = set(theirs)
                for i in range(count):
                    with open(self.path(name_of(i)), "rb") as f:
                        expected = b"USER-%d" % i if i in mine else entries[i]
                        self.assertEqual(f.read(), expected, name_of(i))
                self.assertEqual(len(self.names()), count + 1)

    def test_output_into_a_file_the_run_reads_or_writes(self):
        # A Unix shell opens the file; Wine's handle for it cannot tell its
        # volume, and is refused all the same, with nothing written there.
        data, _ = archive(3, 16)
        cases = [(PACK, "new/a.fsd", ">"), (PACK, "a.fsd", ">>"), (PACK, "a_01.msg.z", ">>"),
                 (PACK, "a.fsd", "2>>"), (UNPACK, "a_00.msg.z", ">")]
        for tool, target, how in cases:
            with self.subTest(tool=os.path.basename(tool), redirect=how + " " + target):
                for name in os.listdir(self.dir):
                    shutil.rmtree(self.path(name)) if name == "new" else os.remove(self.path(name))
                os.mkdir(self.path("new"))
                self.write("a.fsd", data)
                self.write("a_01.msg.z", b"EDITED")
                before = open(self.path(target), "rb").read() if ">>" in how else b""
                shell = 'exec wine "$0" a.fsd %s "$1"' % how
                run = subprocess.run(["sh", "-c", shell, tool, target], cwd=self.dir,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
                self.assertEqual(run.returncode, 1)
                with open(self.path(target), "rb") as f:
                    self.assertEqual(f.read(), before)
                if how != "2>>":
                    full = "Z:" + os.path.join(self.dir, target).replace("/", "\\")
                    message = ('Cannot create file "%s". Sharing violation.' % full).encode()
                    self.assertIn(message, run.stderr)

    def test_full_disk_gives_what_the_plain_way_gives(self):
        # A tmpfs with few inodes: each temporary file and each name takes
        # one, so files made ahead can take what naming an earlier one needs.
        data, _ = archive(200, 500)
        mount_point = self.path("disk")
        os.mkdir(mount_point)
        outcomes = []
        for tool in (UNPACK, UNPACK_PLAIN):
            if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=2m,nr_inodes=60", "tmpfs",
                               mount_point], stderr=subprocess.DEVNULL).returncode != 0:
                self.skipTest("no tmpfs can be mounted here (needs root)")
            try:
                with open(os.path.join(mount_point, "a.fsd"), "wb") as f:
                    f.write(data)
                run = wine(tool, ["a.fsd"], mount_point)
                out, err = run.communicate(timeout=120)
                files = {}
                for name in os.listdir(mount_point):
                    with open(os.path.join(mount_point, name), "rb") as f:
                        files[name] = f.read()
                report = err.replace(os.path.basename(tool).encode(), b"TOOL")
                outcomes.append((run.returncode, out, report[report.find(b"\r\n"):], files))
            finally:
                subprocess.run(["umount", mount_point])
        self.assertEqual(outcomes[0][0], 1)
        self.assertLess(len(outcomes[0][3]), 201, "the disk is not too small")
        self.assertEqual(outcomes[0], outcomes[1])

    def test_signal_in_the_middle_leaves_no_temporary_file(self):
        count = 20000
        data, entries = archive(count, 64)
        for sig in (signal.SIGTERM, signal.SIGKILL):
            with self.subTest(signal=sig.name):
                for name in os.listdir(self.dir):
                    os.remove(self.path(name))
                self.write("a.fsd", data)
                run = wine(UNPACK, ["a.fsd"], self.dir, stdout=subprocess.DEVNULL)
                # Ended once a few hundred files are named, whatever number
                # of temporaries is made ahead of them meanwhile.
                deadline = time.time() + 60
                while (sum(name.endswith(".msg.z") for name in os.listdir(self.dir)) < 300
                       and time.time() < deadline):
                    time.sleep(0.01)
                run.send_signal(sig)
                run.communicate(timeout=60)
                # The system closes what the process held as it goes.
                time.sleep(0.5)
                named = [name for name in self.names() if name != "a.fsd"]
                self.assertGreater(len(named), 100)
                self.assertLess(len(named), count, "the run was not ended in the middle")
                for name in named:
                    self.assertTrue(name.startswith("a_") and name.endswith(".msg.z"),
                                    "left behind: " + name)
                    with open(self.path(name), "rb") as f:
                        self.assertEqual(f.read(), entries[int(name[2:-6], 16)], name)

    def test_signal_in_a_rebuild_leaves_the_name_as_it_was(self):
        # Ended while its listing waits on a full pipe, the new archive made
        # and not yet named: the name stays as it was, and no temporary file
        # is left in "new".
        count = 20000
        table_end = 8 + 8 * count
        slots = struct.pack("<II", table_end, 7) + b"\0" * (8 * (count - 1))
        data = struct.pack("<II", count, HEADER_WORD) + slots + b"x" * 100
        for sig in (signal.SIGTERM, signal.SIGKILL):
            for earlier in (None, b"the new archive of an earlier run"):
                with self.subTest(signal=sig.name, earlier=earlier is not None):
                    shutil.rmtree(self.path("new"), ignore_errors=True)
                    os.mkdir(self.path("new"))
                    self.write("a.fsd", data)
                    if earlier is not None:
                        self.write("new/a.fsd", earlier)
                    run = wine(PACK, ["a.fsd"], self.dir)
                    run.stdout.read(1)
                    run.send_signal(sig)
                    run.stdout.close()
                    run.communicate(timeout=60)
                    time.sleep(0.5)
                    left = sorted(os.listdir(self.path("new")))
                    self.assertEqual(left, [] if earlier is None else ["a.fsd"])
                    if earlier is not None:
                        with open(self.path("new/a.fsd"), "rb") as f:
                            self.assertEqual(f.read(), earlier)


if __name__ == "__main__":
    PACK, UNPACK, UNPACK_PLAIN = (os.path.abspath(path) for path in sys.argv[1:4])
    os.environ["WINEDEBUG"] = "-all"
    result = unittest.main(argv=sys.argv[:1], exit=False, verbosity=2).result
    # A test fails once however many of its subtests fail.
    failed = len({test.id() for test, _ in result.failures + result.errors})
    print("%d passed, %d failed" % (result.testsRun - failed, failed))
    sys.exit(1 if failed or result.testsRun == 0 else 0)
