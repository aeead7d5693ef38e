#!/usr/bin/env python3
"""Times fsdpack against a plain file copy of the same archive (or tar reading
the same replacement files), and fsdunpack against tar extracting the same
files.

Generates archives in a scratch directory (tmpfs by default), runs each tool
and its reference interleaved, and prints the fastest run and the median of
each, their ratios and the tool's peak memory. Every result is checked byte for byte against the tools run with the
plain strategy (build/tests/fsdpack_plain and fsdunpack_plain).
"""

import argparse
import os
import random
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time


def make_archive(path, sizes, seed):
    """Writes an archive whose entries have the given sizes, back to back."""
    rng = random.Random(seed)
    count = len(sizes)
    table_end = 8 + 8 * count
    offsets = []
    position = table_end
    for size in sizes:
        offsets.append(position)
        position += size
    with open(path, "wb") as out:
        table = bytearray(struct.pack("<II", count, 0x5EED))
        for index, offset in enumerate(offsets):
            table += struct.pack("<II", offset, index)
        out.write(table)
        block = rng.randbytes(1 << 20)
        left = position - table_end
        while left > 0:
            piece = block[: min(left, len(block))]
            out.write(piece)
            left -= len(piece)


# A child's peak memory counts what its parent had when it forked, so the
# peak is taken by the small /usr/bin/time rather than by this Python.
TIME = "/usr/bin/time"


def run(command, cwd):
    """Runs a command; returns (seconds, peak resident KiB)."""
    report = tempfile.NamedTemporaryFile("r")
    start = time.perf_counter()
    process = subprocess.run([TIME, "-o", report.name, "-f", "%M"] + command, cwd=cwd,
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    seconds = time.perf_counter() - start
    if process.returncode != 0:
        sys.exit(f"{command} failed: {process.stderr.decode()}")
    return seconds, int(report.read().split()[-1])


def filecmp(a, b):
    with open(a, "rb") as x, open(b, "rb") as y:
        while True:
            p, q = x.read(1 << 20), y.read(1 << 20)
            if p != q:
                return False
            if not p:
                return True


def print_row(name, size, entries, tool_times, reference_times, peak, identical):
    """One scenario: the fastest run of each and, after the slash, the medians.
    A shared machine slows single runs by several times; the fastest of many
    is the steadier figure."""
    tool, reference = min(tool_times), min(reference_times)
    tool_median = statistics.median(tool_times)
    reference_median = statistics.median(reference_times)
    print(f"{name:<40} {size / (1 << 20):7.1f} {entries:>8} "
          f"{tool:6.3f}/{tool_median:6.3f} {reference:6.3f}/{reference_median:6.3f} "
          f"{tool / reference:5.2f}/{tool_median / reference_median:5.2f} "
          f"{peak / 1024:8.1f}  {identical}", flush=True)


def build_floor(work):
    """Compiles bench/floor.cpp, the minimal programs that give the floors;
    None where it cannot be built."""
    source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "floor.cpp")
    program = os.path.join(work, "floor")
    built = subprocess.run(["c++", "-O2", "-pthread", "-o", program, source],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return program if built.returncode == 0 else None


def print_floor(what, floor_times, tool_times, reference_times, reference):
    fastest = min(floor_times)
    print(f"  floor: {what} {fastest:.3f} s (fastest), "
          f"tool {min(tool_times) / fastest:.2f}x, {reference} {min(reference_times) / fastest:.2f}x",
          flush=True)


def print_baseline(baseline_times, tool_times, reference_times):
    """The build given by --baseline, timed in the same rounds: its own ratio to
    the reference beside the tool's, fastest and median."""
    base, base_median = min(baseline_times), statistics.median(baseline_times)
    reference, reference_median = min(reference_times), statistics.median(reference_times)
    print(f"  baseline: {base:.3f}/{base_median:.3f} s, ratio "
          f"{base / reference:.2f}/{base_median / reference_median:.2f}; "
          f"tool against baseline {min(tool_times) / base:.2f}/"
          f"{statistics.median(tool_times) / base_median:.2f}", flush=True)


def scenario(args, work, name, sizes, replaced_every=0, aligned=False, floor=False):
    """fsdpack on an archive of entries of `sizes`, against cp of the archive,
    or, with every entry replaced, against tar reading the replacement files.
    `aligned`: the archive as fsdpack itself writes it. `floor`: also time dd
    moving the entries' data to its new place, the least a read/write copy
    of those very bytes costs; with every entry replaced, the floor is the
    reads of the replacement files alone, on as many threads as fsdpack's."""
    if args.only not in name:
        return None
    directory = os.path.join(work, "scenario")
    os.makedirs(os.path.join(directory, "new"))
    archive = os.path.join(directory, "a.fsd")
    output = os.path.join(directory, "new", "a.fsd")
    make_archive(archive, sizes, seed=len(sizes))
    if aligned:
        run([args.plain or args.fsdpack, "a.fsd"], directory)
        os.replace(output, archive)
    names = []
    if replaced_every:
        rng = random.Random(1)
        for index in range(0, len(sizes), replaced_every):
            names.append("a_%02X.msg.z" % index)
            with open(os.path.join(directory, names[-1]), "wb") as out:
                out.write(rng.randbytes(rng.randint(2048, 3072)))
    against_tar = replaced_every == 1
    if names:
        with open(os.path.join(directory, "list"), "w") as out:
            out.write("\n".join(names) + "\n")
    if against_tar:
        reference = ["tar", "-cf", "out.tar", "-T", "list"]
    else:
        reference = ["cp", "--reflink=never", archive, "copy.fsd"]
    size = os.path.getsize(archive)
    table_end = 8 + 8 * len(sizes)
    # The data moves from the end of the table to the next multiple of 16.
    floor_command = ["dd", "if=a.fsd", "of=floor.fsd", "bs=1M", "status=none",
                     "iflag=skip_bytes", "oflag=seek_bytes", f"skip={table_end}",
                     f"seek={(table_end + 15) // 16 * 16}"]

    def clean():
        for path in (output, os.path.join(directory, "copy.fsd"),
                     os.path.join(directory, "out.tar"), os.path.join(directory, "floor.fsd")):
            if os.path.exists(path):
                os.remove(path)
        if args.sync:
            os.sync()

    reads_command = None
    if names and args.floor_program:
        reads_command = [args.floor_program, "reads", "list", str(min(os.cpu_count() or 1, 4))]
    if against_tar and reads_command:
        floor_command, reads_command = reads_command, None
        floor = True
    tool_times, reference_times, floor_times, peaks, baseline_times = [], [], [], [], []
    reads_times = []
    for _ in range(args.repeat):
        clean()
        seconds, peak = run([args.fsdpack, "a.fsd"], directory)
        tool_times.append(seconds)
        peaks.append(peak)
        clean()
        seconds, _ = run(reference, directory)
        reference_times.append(seconds)
        if floor:
            clean()
            floor_times.append(run(floor_command, directory)[0])
        if floor and reads_command:
            reads_times.append(run(reads_command, directory)[0])
        if args.baseline:
            clean()
            baseline_times.append(run([args.baseline, "a.fsd"], directory)[0])
    identical = "skipped"
    if args.plain:
        clean()
        run([args.fsdpack, "a.fsd"], directory)
        os.rename(output, output + ".fast")
        run([args.plain, "a.fsd"], directory)
        identical = "yes" if filecmp(output, output + ".fast") else "NO"
        os.remove(output + ".fast")
    median = statistics.median(tool_times)
    print_row(name + (" (tar -cf)" if against_tar else ""), size, len(sizes), tool_times,
              reference_times, max(peaks), identical)
    if baseline_times:
        print_baseline(baseline_times, tool_times, reference_times)
    if floor and against_tar:
        print_floor("the reads of the replacement files alone", floor_times, tool_times,
                    reference_times, "tar")
    elif floor:
        print_floor("dd of the data to its new place", floor_times, tool_times,
                    reference_times, "cp")
        if reads_times:
            print_floor("the reads of the replacement files alone", reads_times, tool_times,
                        reference_times, "cp")
    shutil.rmtree(directory)
    return median


def check_scenario(args, work, name, sizes):
    """fsdpack --check of the new archive it wrote, against cmp of two copies
    of that new archive: both read every byte of two files and compare."""
    if args.only not in name:
        return
    directory = os.path.join(work, "scenario")
    os.makedirs(os.path.join(directory, "new"))
    make_archive(os.path.join(directory, "a.fsd"), sizes, seed=len(sizes))
    run([args.fsdpack, "a.fsd"], directory)
    shutil.copyfile(os.path.join(directory, "new", "a.fsd"), os.path.join(directory, "copy.fsd"))
    tool_times, cmp_times, peaks, baseline_times = [], [], [], []
    for _ in range(args.repeat):
        seconds, peak = run([args.fsdpack, "--check", "a.fsd"], directory)
        tool_times.append(seconds)
        peaks.append(peak)
        cmp_times.append(run(["cmp", os.path.join("new", "a.fsd"), "copy.fsd"], directory)[0])
        if args.baseline_check:
            baseline_times.append(run([args.baseline, "--check", "a.fsd"], directory)[0])
    size = os.path.getsize(os.path.join(directory, "a.fsd"))
    print_row(name + " (cmp)", size, len(sizes), tool_times, cmp_times, max(peaks), "-")
    if baseline_times:
        print_baseline(baseline_times, tool_times, cmp_times)
    shutil.rmtree(directory)


def list_scenario(args, work, name, sizes):
    """fsdpack --list --json, its output read and dropped, against the rebuild
    of the same archive: a listing costs no more than a rebuild."""
    if args.only not in name:
        return
    directory = os.path.join(work, "scenario")
    os.makedirs(os.path.join(directory, "new"))
    make_archive(os.path.join(directory, "a.fsd"), sizes, seed=len(sizes))
    tool_times, rebuild_times, peaks = [], [], []
    for _ in range(args.repeat):
        seconds, peak = run([args.fsdpack, "--list", "--json", "a.fsd"], directory)
        tool_times.append(seconds)
        peaks.append(peak)
        rebuild_times.append(run([args.fsdpack, "a.fsd"], directory)[0])
    size = os.path.getsize(os.path.join(directory, "a.fsd"))
    print_row(name + " (rebuild)", size, len(sizes), tool_times, rebuild_times, max(peaks), "-")
    shutil.rmtree(directory)


def entry_names(directory):
    return sorted(n for n in os.listdir(directory) if n.endswith(".msg.z"))


def same_entries(a, b):
    names = entry_names(a)
    if names != entry_names(b):
        return False
    return all(filecmp(os.path.join(a, n), os.path.join(b, n)) for n in names)


def unpack_scenario(args, work, name, sizes):
    """fsdunpack into a directory that holds only the archive, against tar
    extracting a tar of the very files fsdunpack writes into an empty one."""
    if args.only not in name:
        return
    directory = os.path.join(work, "scenario")
    extracted = os.path.join(directory, "unpacked")
    untarred = os.path.join(directory, "untarred")
    os.makedirs(extracted)
    archive = os.path.join(extracted, "a.fsd")
    make_archive(archive, sizes, seed=len(sizes))
    run([args.fsdunpack, "a.fsd"], extracted)
    listing = os.path.join(directory, "names")
    with open(listing, "w") as out:
        out.write("\n".join(entry_names(extracted)) + "\n")
    tarball = os.path.join(directory, "entries.tar")
    subprocess.run(["tar", "-cf", tarball, "-T", listing], cwd=extracted, check=True)
    size = os.path.getsize(archive)

    def clean():
        for entry in entry_names(extracted):
            os.remove(os.path.join(extracted, entry))
        shutil.rmtree(untarred, ignore_errors=True)
        os.makedirs(untarred)
        if args.sync:
            os.sync()

    # The floor: the same files created and written, and nothing else.
    sizes_list = os.path.join(directory, "sizes")
    with open(sizes_list, "w") as out:
        names = entry_names(extracted)
        out.write("\n".join(str(os.path.getsize(os.path.join(extracted, n))) for n in names) + "\n")
    tool_times, tar_times, floor_times, peaks, baseline_times = [], [], [], [], []
    for _ in range(args.repeat):
        clean()
        seconds, peak = run([args.fsdunpack, "a.fsd"], extracted)
        tool_times.append(seconds)
        peaks.append(peak)
        clean()
        seconds, _ = run(["tar", "-xf", tarball], untarred)
        tar_times.append(seconds)
        if args.baseline_unpack:
            clean()
            baseline_times.append(run([args.baseline_unpack, "a.fsd"], extracted)[0])
        if args.floor_program:
            clean()
            floor_times.append(run([args.floor_program, "creates", listing, sizes_list],
                                   untarred)[0])
    identical = "skipped"
    if args.plain_unpack:
        clean()
        run([args.fsdunpack, "a.fsd"], extracted)
        os.symlink(archive, os.path.join(untarred, "a.fsd"))
        run([args.plain_unpack, "a.fsd"], untarred)
        identical = "yes" if same_entries(extracted, untarred) else "NO"
    print_row(name, size, len(sizes), tool_times, tar_times, max(peaks), identical)
    if baseline_times:
        print_baseline(baseline_times, tool_times, tar_times)
    if floor_times:
        print_floor("the files created and written alone, one thread", floor_times, tool_times,
                    tar_times, "tar")
    shutil.rmtree(directory)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--fsdpack", default="build/fsdpack")
    parser.add_argument("--plain", default="build/tests/fsdpack_plain",
                        help="fsdpack with the plain strategy, for the byte check ('' skips)")
    parser.add_argument("--fsdunpack", default="build/fsdunpack")
    parser.add_argument("--plain-unpack", default="build/tests/fsdunpack_plain",
                        help="fsdunpack with the plain strategy, for the byte check ('' skips)")
    parser.add_argument("--baseline", default="",
                        help="another fsdpack (an earlier build) timed in the same rounds")
    parser.add_argument("--baseline-check", action="store_true",
                        help="time --check of the --baseline build too")
    parser.add_argument("--baseline-unpack", default="",
                        help="another fsdunpack timed in the same rounds")
    parser.add_argument("--dir", default="/dev/shm", help="where the archives are made")
    parser.add_argument("--repeat", type=int, default=5)
    parser.add_argument("--sync", action="store_true", help="sync before every timed run")
    parser.add_argument("--only", default="", help="run only the scenarios whose name holds this")
    args = parser.parse_args()
    if not os.path.exists(TIME):
        sys.exit("needs /usr/bin/time (apt-get install time)")
    for tool in ("fsdpack", "plain", "fsdunpack", "plain_unpack", "baseline", "baseline_unpack"):
        if getattr(args, tool):
            setattr(args, tool, os.path.abspath(getattr(args, tool)))

    rng = random.Random(7)
    work = tempfile.mkdtemp(prefix="fsdpack-bench-", dir=args.dir)
    args.floor_program = build_floor(work)
    try:
        print(f"{'fsdpack (fastest/median)':<40} {'MiB':>7} {'entries':>8} {'fsdpack s':>13} "
              f"{'cp s':>13} {'ratio':>11} {'peak MiB':>8}  identical")
        scenario(args, work, "64 x 16 MiB", [16 << 20] * 64, floor=True)
        small = [rng.randint(2048, 3072) for _ in range(100_000)]
        scenario(args, work, "100k x 2-3 KiB", small, floor=True)
        scenario(args, work, "100k x 2-3 KiB, as fsdpack wrote it", small, aligned=True)
        scenario(args, work, "100k x 2-3 KiB, 10% replaced", small, replaced_every=10, floor=True)
        scenario(args, work, "100k x 2-3 KiB, all replaced", small, replaced_every=1)
        scenario(args, work, "10k x 16 B", [16] * 10_000)
        t100k = scenario(args, work, "100k x 16 B", [16] * 100_000)
        t1m = scenario(args, work, "1M x 16 B", [16] * 1_000_000)
        if t100k and t1m:
            print(f"1M / 100k entries of 16 B: {t1m / t100k:.1f}x the time")
        print(f"\n{'fsdpack --check, --list (fastest/median)':<40} {'MiB':>7} {'entries':>8} "
              f"{'fsdpack s':>13} {'other s':>13} {'ratio':>11} {'peak MiB':>8}")
        check_scenario(args, work, "--check 64 x 16 MiB", [16 << 20] * 64)
        list_scenario(args, work, "--list --json 1M x 16 B", [16] * 1_000_000)
        print(f"\n{'fsdunpack (fastest/median)':<40} {'MiB':>7} {'entries':>8} {'unpack s':>13} "
              f"{'tar -x s':>13} {'ratio':>11} {'peak MiB':>8}  identical")
        unpack_scenario(args, work, "unpack 100k x 2-3 KiB", small)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
