#!/usr/bin/env python3
"""What --json prints, read by Python's own JSON parser and held against a
model of the format: --list of both tools, --dry-run against what the real
rebuild then writes, --check, --entries, a failure's line, and a name that
is no UTF-8 (POSIX only).

    json_cases.py FSDPACK FSDUNPACK [--wine]
"""

import base64
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

PACK = UNPACK = None
WINE = False
HEADER_WORD = 0x5EED


def archive(slots, size):
    """An archive with `slots` (offset, aux) and filler after the table."""
    table = struct.pack("<II", len(slots), HEADER_WORD) + b"".join(
        struct.pack("<II", offset, aux) for offset, aux in slots)
    filler = bytes((i * 7 + 3) % 251 for i in range(max(0, size - len(table))))
    return (table + filler)[:size] if size >= len(table) else table[:size]


def model_listing(data):
    """Per index: offset, the length the listing derives (None without data)
    and aux, as the format defines them."""
    count, header_word = struct.unpack_from("<II", data, 0)
    slots = [struct.unpack_from("<II", data, 8 + 8 * i) for i in range(count)]
    order = sorted(range(count), key=lambda i: slots[i][0])  # stable: index order among equals
    lengths = [None] * count
    for position, index in enumerate(order):
        offset = slots[index][0]
        if offset == 0:
            continue
        following = [slots[j][0] for j in order[position + 1:]]
        end = following[0] if following else len(data) & 0xFFFFFFFF
        lengths[index] = (end - offset) & 0xFFFFFFFF
    return count, header_word, slots, lengths


def run(tool, arguments, cwd):
    command = (["wine", tool] if WINE else [tool]) + arguments
    done = subprocess.run(command, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          timeout=120)
    return done.returncode, done.stdout, done.stderr


def json_lines(out):
    """Every line of standard output, each parsed on its own."""
    text = out.decode("utf-8")
    lines = text.split("\r\n")
    assert lines[-1] == "", "the output does not end with a line end"
    return [json.loads(line) for line in lines[:-1]]


class JsonCases(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="fsdpack-json-")
        os.mkdir(os.path.join(self.dir, "new"))

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def write(self, name, data):
        path = os.path.join(self.dir, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)

    def read(self, name):
        with open(os.path.join(self.dir, name), "rb") as f:
            return f.read()

    def test_list_holds_the_model_of_the_format(self):
        # No data, shared offsets, one past the end, files for some names.
        data = archive([(0x100, 1), (0, 2), (0x40, 3), (0x100, 4), (0x9000, 5)], 0x180)
        self.write("a.fsd", data)
        self.write("a_00.msg.z", b"ABC")
        self.write("a_01.msg.z", b"12345")
        count, header_word, slots, lengths = model_listing(data)
        for tool in (PACK, UNPACK):
            with self.subTest(tool=os.path.basename(tool)):
                status, out, err = run(tool, ["--list", "--json", "a.fsd"], self.dir)
                self.assertEqual((status, err), (0, b""))
                [line] = json_lines(out)
                self.assertEqual(line["archive"], "a.fsd")
                self.assertEqual((line["size"], line["entry_count"], line["header_word"]),
                                 (len(data), count, header_word))
                self.assertEqual([e["index"] for e in line["entries"]], list(range(count)))
                for entry in line["entries"]:
                    i = entry["index"]
                    self.assertEqual((entry["offset"], entry["aux"]), slots[i])
                    self.assertEqual(entry["length"], lengths[i])
                    self.assertEqual(entry["name"], "a_%02X.msg.z" % i)
                sizes = [e["replacement"] and e["replacement"]["size"] for e in line["entries"]]
                self.assertEqual(sizes, [3, 5, None, None, None])
        # Only some entries.
        status, out, _ = run(PACK, ["--list", "--json", "--entries", "1,3-4", "a.fsd"], self.dir)
        self.assertEqual([e["index"] for e in json_lines(out)[0]["entries"]], [1, 3, 4])

    def test_dry_run_tells_what_the_rebuild_then_writes(self):
        slots = [(0, 0)] + [(8 + 8 * 40 + 37 * i, i) for i in range(1, 40)]
        data = archive(slots, 8 + 8 * 40 + 37 * 40)
        self.write("a.fsd", data)
        replaced = {3: b"x" * 5, 7: b"", 20: b"y" * 100}
        for index, content in replaced.items():
            self.write("a_%02X.msg.z" % index, content)
        status, out, err = run(PACK, ["--dry-run", "--json", "a.fsd"], self.dir)
        self.assertEqual((status, err), (0, b""))
        [line] = json_lines(out)
        self.assertEqual(os.listdir(os.path.join(self.dir, "new")), [], "the dry run wrote")
        status, _, _ = run(PACK, ["a.fsd"], self.dir)
        self.assertEqual(status, 0)
        created = self.read(os.path.join("new", "a.fsd"))
        self.assertEqual(line["new_size"], len(created))
        self.assertEqual(line["new_archive"].replace("\\", "/"), "new/a.fsd")
        _, _, old_slots, lengths = model_listing(data)
        for entry in line["entries"]:
            i = entry["index"]
            new_offset = struct.unpack_from("<I", created, 8 + 8 * i)[0]
            self.assertEqual(entry["new_offset"], new_offset, i)
            if old_slots[i][0] == 0:
                self.assertIsNone(entry["new_length"])
                continue
            expected = len(replaced[i]) if i in replaced else lengths[i]
            self.assertEqual(entry["new_length"], expected, i)
            self.assertEqual(created[new_offset:new_offset + expected],
                             replaced[i] if i in replaced else data[old_slots[i][0]:][:expected])
            self.assertEqual(entry["replacement"], {"size": len(replaced[i])} if i in replaced else None)

    def test_check_tells_matches_differences_and_a_missing_archive(self):
        data = archive([(0x18, 7), (0x20, 8)], 0x28)
        self.write("a.fsd", data)
        self.write("a_00.msg.z", b"ABC")
        status, out, _ = run(PACK, ["--check", "--json", "a.fsd"], self.dir)
        self.assertEqual(status, 1)
        [line] = json_lines(out)
        self.assertEqual((line["matches"], line["first_difference"], line["exists"]),
                         (False, None, False))
        run(PACK, ["a.fsd"], self.dir)
        status, out, _ = run(PACK, ["--check", "--json", "a.fsd"], self.dir)
        self.assertEqual(status, 0)
        [line] = json_lines(out)
        self.assertEqual((line["matches"], line["first_difference"]), (True, None))
        self.assertEqual((line["size"], line["entry_count"], line["header_word"]),
                         (len(data), 2, HEADER_WORD))
        self.write("a_00.msg.z", b"ABD")
        status, out, _ = run(PACK, ["--check", "--json", "a.fsd"], self.dir)
        self.assertEqual(status, 1)
        [line] = json_lines(out)
        self.assertEqual(line["first_difference"], {"offset": 0x20 + 2, "entry": 0})

    def test_a_failure_ends_the_archives_line(self):
        # Its one entry lies past its end.
        data = archive([(0x2000, 8)], 0x20)
        self.write("a.fsd", data)
        self.write("b.fsd", archive([(0x10, 1)], 0x20))
        run(PACK, ["b.fsd"], self.dir)
        # What a rebuild of a.fsd has before the entry that fails: the check
        # meets no difference before the failure.
        self.write(os.path.join("new", "a.fsd"), data[:0x10])
        for mode, expected_status in (("--dry-run", 1), ("--check", 2), ("--list", 0)):
            with self.subTest(mode=mode):
                status, out, err = run(PACK, [mode, "--json", "b.fsd", "a.fsd"], self.dir)
                self.assertEqual(status, expected_status)
                lines = json_lines(out)
                self.assertEqual([line["archive"] for line in lines], ["b.fsd", "a.fsd"])
                if expected_status != 0:
                    self.assertEqual(lines[1]["error"],
                                     {"kind": "EReadError", "message": "Stream read error"})
                    self.assertIn(b"Stream read error.", err)
        status, out, err = run(PACK, ["--list", "--json", "missing.fsd"], self.dir)
        self.assertEqual(status, 1)
        [line] = json_lines(out)
        self.assertEqual(line["error"]["kind"], "EFOpenError")

    @unittest.skipIf(sys.platform == "win32", "POSIX names")
    def test_a_name_that_is_no_utf8(self):
        if WINE:
            self.skipTest("Windows names are UTF-16")
        name = b"\xff\xfe-caf\xe9"
        os.makedirs(os.fsencode(self.dir) + b"/" + name)
        path = os.fsencode(self.dir) + b"/" + name + b"/a.fsd"
        with open(path, "wb") as f:
            f.write(archive([(0x10, 1)], 0x20))
        done = subprocess.run([PACK, "--list", "--json", os.fsdecode(name + b"/a.fsd")],
                              cwd=self.dir, stdout=subprocess.PIPE, timeout=60)
        [line] = json_lines(done.stdout)
        self.assertEqual(base64.b64decode(line["archive"]["bytes"]), name + b"/a.fsd")
        self.assertEqual(base64.b64decode(line["entries"][0]["name"]["bytes"]),
                         name + b"/a_00.msg.z")


if __name__ == "__main__":
    arguments = [a for a in sys.argv[1:] if a != "--wine"]
    WINE = "--wine" in sys.argv
    PACK, UNPACK = (os.path.abspath(path) for path in arguments[:2])
    os.environ["WINEDEBUG"] = "-all"
    result = unittest.main(argv=sys.argv[:1], exit=False, verbosity=2).result
    failed = len({test.id() for test, _ in result.failures + result.errors})
    print("%d passed, %d failed" % (result.testsRun - failed, failed))
    sys.exit(1 if failed or result.testsRun == 0 else 0)
