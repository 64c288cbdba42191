#!/usr/bin/env python3
"""Measures zkreset against an empty program built by the same CMake.

Prints, side by side from one run:
  1. system calls (strace -f -c) of a reset where nothing on the map needs
     changing, and of one with 512 transports and 32 monsters;
  2. the median wall time of a full reset over interleaved runs, as a ratio
     to the empty program;
  3. clearing a 1 GiB party file: throughput against dd on the same file,
     and peak memory against the empty program.

Usage: bench/run_bench.py BUILD_DIR [--runs N] [--gib N]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

MAP_SIZE = 4648
WHIRLPOOL_SQUARE = 58 * 64 + 5


def party_bytes(size=64):
    return bytes(size)  # party count 0


def quiet_map():
    """Grass everywhere, an empty monster table: only the fixed writes."""
    data = bytearray([0x04]) * MAP_SIZE
    data[4480:4640] = bytes(160)
    return bytes(data)


def sample_map():
    """A lived-in map: a few transports, a few monsters, the rest untouched."""
    data = bytearray(quiet_map())
    for offset, code in ((131, 0x28), (660, 0x88), (2152, 0x2C), (775, 0x30)):
        data[offset] = code
    for entry, (tile, col, row) in enumerate(((0x10, 10, 5), (0x14, 33, 48), (0x1C, 63, 63))):
        data[row * 64 + col] = 0x50
        data[4512 + entry], data[4544 + entry], data[4576 + entry] = tile, col, row
    return bytes(data)


def busy_map():
    """512 transports and 32 monsters standing on plain squares."""
    data = bytearray(quiet_map())
    codes = (0x28, 0x88, 0x2C, 0x30)
    for index in range(512):
        data[index * 7 + 3] = codes[index % 4]
    for entry in range(32):
        row, col = 40 + entry // 8, 8 * (entry % 8) + 1
        data[row * 64 + col] = 0x10
        data[4512 + entry] = 0x44
        data[4544 + entry] = col
        data[4576 + entry] = row
    return bytes(data)


def lay_out(directory, party, korvald):
    with open(os.path.join(directory, "PARTY.ZKD"), "wb") as file:
        file.write(party)
    with open(os.path.join(directory, "KORVALD.ZKD"), "wb") as file:
        file.write(korvald)


def count_syscalls(command, directory):
    with tempfile.NamedTemporaryFile("r", suffix=".strace") as summary:
        subprocess.run(["strace", "-f", "-c", "-o", summary.name] + command, cwd=directory,
                       stdout=subprocess.DEVNULL, check=True)
        for line in summary.read().splitlines():
            fields = line.split()
            if fields and fields[-1] == "total":
                return int(fields[3])
    raise RuntimeError("no total in the strace summary")


def run_timed(command, directory):
    """Wall seconds of one run."""
    start = time.perf_counter()
    subprocess.run(command, cwd=directory, stdout=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start


def peak_memory(command, directory):
    """Peak resident memory in KiB, measured by GNU time: a small parent, so
    that what the child had before its exec does not count."""
    with tempfile.NamedTemporaryFile("r", suffix=".time") as report:
        subprocess.run(["/usr/bin/time", "-o", report.name, "-f", "%M"] + command, cwd=directory,
                       stdout=subprocess.DEVNULL, check=True)
        return int(report.read().split()[-1])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", help="the CMake build directory")
    parser.add_argument("--runs", type=int, default=201, help="interleaved runs for timing")
    parser.add_argument("--gib", type=int, default=1, help="party file size for the clear")
    args = parser.parse_args()
    zkreset = os.path.abspath(os.path.join(args.build, "reset", "zkreset"))
    empty = os.path.abspath(os.path.join(args.build, "bench", "empty_program"))
    for needed in ("strace", "dd", "/usr/bin/time"):
        if shutil.which(needed) is None:
            sys.exit(f"{needed} is needed for the benchmark")

    with tempfile.TemporaryDirectory(prefix="zkbench-") as game:
        print("1. System calls (strace -f -c)")
        baseline = count_syscalls([empty], game)
        lay_out(game, party_bytes(), quiet_map())
        quiet = count_syscalls([zkreset], game)
        lay_out(game, party_bytes(), busy_map())
        busy = count_syscalls([zkreset], game)
        squares_more = 512 + 32
        print(f"   empty program                        {baseline:6d}")
        print(f"   zkreset, nothing to change           {quiet:6d}   +{quiet - baseline} "
              f"(target: at most +24)")
        print(f"   zkreset, 512 transports, 32 monsters {busy:6d}   "
              f"{(busy - quiet) / squares_more:.2f} more per square written (target: at most 2)")

        print(f"2. Wall time of a full reset, median of {args.runs} interleaved runs")
        maps = {"nothing to change": quiet_map(), "sample game": sample_map(),
                "512 transports, 32 monsters": busy_map()}
        times = {name: [] for name in ["empty program"] + list(maps)}
        for _ in range(args.runs):
            times["empty program"].append(run_timed([empty], game))
            for name, korvald in maps.items():
                lay_out(game, party_bytes(), korvald)
                times[name].append(run_timed([zkreset], game))
        empty_median = statistics.median(times["empty program"])
        print(f"   empty program                        {empty_median * 1e3:.3f} ms")
        for name in maps:
            median = statistics.median(times[name])
            print(f"   {name:<36} {median * 1e3:.3f} ms   ratio {median / empty_median:.2f}"
                  " (target: at most 1.3)")

        size = args.gib << 30
        print(f"3. Clearing a {args.gib} GiB party file")
        party_path = os.path.join(game, "PARTY.ZKD")
        with open(party_path, "wb") as party:
            chunk = b"\x01" * (1 << 20)
            chunk = chunk[:7] + b"\x00" + chunk[8:]
            for _ in range(size >> 20):
                party.write(chunk)
        dd = ["dd", "if=/dev/zero", "of=PARTY.ZKD", "bs=1M", f"count={size >> 20}",
              "conv=notrunc", "status=none"]
        dd_times, clear_times, clear_memory = [], [], []
        for _ in range(5):
            dd_times.append(run_timed(dd, game))
            with open(os.path.join(game, "KORVALD.ZKD"), "wb") as korvald:
                korvald.write(quiet_map())
            clear_times.append(run_timed([zkreset], game))
        clear_memory.append(peak_memory([zkreset], game))
        empty_memory = peak_memory([empty], game)
        dd_median = statistics.median(dd_times)
        clear_median = statistics.median(clear_times)
        print(f"   dd {size / dd_median / 2**20:.0f} MiB/s, zkreset {size / clear_median / 2**20:.0f} "
              f"MiB/s   ratio {dd_median / clear_median:.2f} (target: at least 0.9)")
        print(f"   peak memory: empty program {empty_memory} KiB, zkreset {max(clear_memory)} KiB"
              f"   difference {(max(clear_memory) - empty_memory) / 1024:.2f} MiB "
              f"(target: within 4 MiB)")
        if os.path.getsize(party_path) != size:
            sys.exit("the party file changed length")


if __name__ == "__main__":
    main()
