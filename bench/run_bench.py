#!/usr/bin/env python3
"""Measures zkreset against two baselines built by the same CMake.

The floor (reset_floor) does a reset's reads and writes with nothing else:
each game file checked, opened and read once, and one write for each block
that the reset writes. The empty program does nothing: it is the price of
starting a process. Prints, side by side from one run:
  1. system calls (strace -f -c) of each program, where nothing on the map
     needs changing and on a busy map; before any timing, for every map,
     that zkreset and the floor make the same number of each call on the
     game files and standard output, and leave the same files;
  2. the wall time of a full reset over interleaved rounds: per map, the
     median and quartiles of the per-round ratios of zkreset to the floor,
     and what the busy map's writes cost over the quiet map's;
  3. clearing a 1 GiB party file: throughput against dd writing the same
     zeros over the same file and out to the disk (conv=fsync), as the
     reset does, and peak memory against the empty program;
  4. with --portable, the statically linked zkreset of a portable-x86_64
     build against this build's: system calls and the wall time of a quiet
     reset, over interleaved rounds, as the median of per-round ratios.
Each target line says "met" or "MISSED"; a missed target, or a floor out of
step with zkreset, ends the script with status 1.

Usage: bench/run_bench.py BUILD_DIR [--runs N] [--gib N] [--portable BUILD_DIR]
"""
import argparse
import collections
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

MAP_SIZE = 4648
SQUARES = 64 * 64
WHIRLPOOL_SQUARE = 58 * 64 + 5
TRANSPORTS = {0x28: 0x04, 0x88: 0x04, 0x2C: 0x00, 0x30: 0x00}
FLOOR_TILES = (0x00, 0x04, 0x08, 0x0C)
GAME_FILES = ("PARTY.ZKD", "KORVALD.ZKD")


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
    """512 transports, and 32 monsters on squares of their own, 4 of them
    on a transport's square."""
    data = bytearray(quiet_map())
    codes = (0x28, 0x88, 0x2C, 0x30)
    for index in range(512):
        data[index * 7 + 3] = codes[index % 4]
    for entry in range(32):
        row, col = 40 + entry // 8, 8 * (entry % 8) + 1
        if data[row * 64 + col] not in TRANSPORTS:
            data[row * 64 + col] = 0x10
        data[4512 + entry] = 0x44
        data[4544 + entry] = col
        data[4576 + entry] = row
    return bytes(data)


def squares_written(korvald):
    """How many single squares a reset writes besides the whirlpool's."""
    squares = bytearray(korvald[:SQUARES])
    written = 0
    for offset, tile in enumerate(squares):
        if tile in TRANSPORTS:
            squares[offset] = TRANSPORTS[tile]
            written += 1
    for entry in range(32):
        tile, col, row = korvald[4512 + entry], korvald[4544 + entry], korvald[4576 + entry]
        if row < 64 and col < 64 and squares[row * 64 + col] not in FLOOR_TILES:
            squares[row * 64 + col] = tile
            written += 1
    return written


def lay_out(directory, party, korvald):
    with open(os.path.join(directory, "PARTY.ZKD"), "wb") as file:
        file.write(party)
    with open(os.path.join(directory, "KORVALD.ZKD"), "wb") as file:
        file.write(korvald)


def read_game(directory):
    contents = []
    for name in GAME_FILES:
        with open(os.path.join(directory, name), "rb") as file:
            contents.append(file.read())
    return contents


def count_syscalls(command, directory):
    with tempfile.NamedTemporaryFile("r", suffix=".strace") as summary:
        subprocess.run(["strace", "-f", "-c", "-o", summary.name] + command, cwd=directory,
                       stdout=subprocess.DEVNULL, check=True)
        for line in summary.read().splitlines():
            fields = line.split()
            if fields and fields[-1] == "total":
                return int(fields[3])
    raise RuntimeError("no total in the strace summary")


CALL = re.compile(r"^\d+\s+(\w+)\((.*)$")


def game_file_calls(command, directory):
    """Each call on a game file or on standard output, counted by call and
    file (strace -y names the file behind every descriptor); and what the
    program printed."""
    with tempfile.NamedTemporaryFile("r", suffix=".strace") as trace:
        printed = subprocess.run(["strace", "-f", "-y", "-o", trace.name] + command,
                                 cwd=directory, stdout=subprocess.PIPE, check=True).stdout
        calls = collections.Counter()
        for line in trace.read().splitlines():
            match = CALL.match(line)
            if not match:
                continue
            name, arguments = match.groups()
            for file in GAME_FILES:
                if f'"{file}"' in arguments or f"/{file}>" in arguments:
                    calls[(name, file)] += 1
                    break
            else:
                if arguments.startswith("1<"):
                    calls[(name, "standard output")] += 1
        return calls, printed


def check_in_step(zkreset, floor, maps, game):
    """zkreset and the floor make the same calls on each map and leave the
    same files; the floor measures nothing otherwise."""
    in_step = True
    for name, korvald in maps.items():
        lay_out(game, party_bytes(), korvald)
        zkreset_calls, zkreset_printed = game_file_calls([zkreset], game)
        zkreset_files = read_game(game)
        lay_out(game, party_bytes(), korvald)
        floor_calls, floor_printed = game_file_calls([floor], game)
        floor_files = read_game(game)
        for call in sorted(set(zkreset_calls) | set(floor_calls)):
            if zkreset_calls[call] != floor_calls[call]:
                print(f"   {name}: {call[0]} on {call[1]}: zkreset {zkreset_calls[call]}, "
                      f"floor {floor_calls[call]}")
                in_step = False
        for file, ours, theirs in zip(GAME_FILES, zkreset_files, floor_files):
            if ours != theirs:
                print(f"   {name}: zkreset and the floor leave different {file}")
                in_step = False
        if zkreset_printed != floor_printed:
            print(f"   {name}: zkreset and the floor print different lines")
            in_step = False
    return in_step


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


missed = []


def target(met, text):
    """The target's verdict, to end a line with."""
    if not met:
        missed.append(text)
    return f"(target: {text}, {'met' if met else 'MISSED'})"


def compare_portable(zkreset, portable, game, runs):
    """The static zkreset of the Linux archive against this build's, on the
    map where nothing needs changing."""
    portable = os.path.abspath(portable)
    print("4. The Linux archive's static zkreset against this build's, nothing to change")
    lay_out(game, party_bytes(), quiet_map())
    ours, theirs = count_syscalls([zkreset], game), count_syscalls([portable], game)
    print(f"   system calls: this build {ours}, static {theirs}")
    times = collections.defaultdict(list)
    for round_number in range(runs):
        programs = [("this build", zkreset), ("static", portable)]
        if round_number % 2:
            programs.reverse()
        for name, command in programs:
            lay_out(game, party_bytes(), quiet_map())
            times[name].append(run_timed([command], game))
    ratios = [static / dynamic for static, dynamic in zip(times["static"], times["this build"])]
    low, _, high = statistics.quantiles(ratios, n=4)
    middle = statistics.median(ratios)
    print(f"   this build {statistics.median(times['this build']) * 1e3:.3f} ms, "
          f"static {statistics.median(times['static']) * 1e3:.3f} ms")
    print(f"      static to this build: median ratio {middle:.2f}, quartiles {low:.2f} and "
          f"{high:.2f} {target(middle <= 0.9, 'at most 0.9')}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", help="the CMake build directory")
    parser.add_argument("--runs", type=int, default=201, help="interleaved rounds for timing")
    parser.add_argument("--gib", type=int, default=1, help="party file size for the clear")
    parser.add_argument("--portable", help="a portable-x86_64 build directory to compare")
    args = parser.parse_args()
    zkreset = os.path.abspath(os.path.join(args.build, "reset", "zkreset"))
    floor = os.path.abspath(os.path.join(args.build, "bench", "reset_floor"))
    empty = os.path.abspath(os.path.join(args.build, "bench", "empty_program"))
    for needed in ("strace", "dd", "/usr/bin/time"):
        if shutil.which(needed) is None:
            sys.exit(f"{needed} is needed for the benchmark")
    maps = {"nothing to change": quiet_map(), "sample game": sample_map(),
            "512 transports, 32 monsters": busy_map()}

    with tempfile.TemporaryDirectory(prefix="zkbench-") as game:
        print("1. System calls (strace -f -c)")
        if not check_in_step(zkreset, floor, maps, game):
            print("   the floor is out of step with zkreset: no figure would mean anything")
            sys.exit(1)
        print("   zkreset and the floor make the same calls on the game files, "
              "and leave the same files")
        baseline = count_syscalls([empty], game)
        counts = {}
        for program, command in (("floor", floor), ("zkreset", zkreset)):
            for name in ("nothing to change", "512 transports, 32 monsters"):
                lay_out(game, party_bytes(), maps[name])
                counts[(program, name)] = count_syscalls([command], game)
        quiet = counts[("zkreset", "nothing to change")]
        busy = counts[("zkreset", "512 transports, 32 monsters")]
        written = squares_written(maps["512 transports, 32 monsters"])
        print(f"   empty program                             {baseline:6d}")
        print(f"   floor, nothing to change                  "
              f"{counts[('floor', 'nothing to change')]:6d}")
        print(f"   floor, 512 transports, 32 monsters        "
              f"{counts[('floor', '512 transports, 32 monsters')]:6d}")
        print(f"   zkreset, nothing to change                {quiet:6d}   +{quiet - baseline} "
              f"on the empty program {target(quiet - baseline <= 26, 'at most +26')}")
        per_square = (busy - quiet) / written
        print(f"   zkreset, 512 transports, 32 monsters      {busy:6d}   {per_square:.2f} more "
              f"for each of its {written} squares written {target(per_square <= 2, 'at most 2')}")

        print(f"2. Wall time of a full reset, {args.runs} interleaved rounds")
        times = collections.defaultdict(list)
        for round_number in range(args.runs):
            times["empty program"].append(run_timed([empty], game))
            # Who goes first changes from round to round.
            programs = [("zkreset", zkreset), ("floor", floor)]
            if round_number % 2:
                programs.reverse()
            for name, korvald in maps.items():
                for program, command in programs:
                    lay_out(game, party_bytes(), korvald)
                    times[(program, name)].append(run_timed([command], game))
        empty_median = statistics.median(times["empty program"])
        print(f"   empty program  {empty_median * 1e3:.3f} ms")
        medians = {key: statistics.median(runs) for key, runs in times.items()}
        for name in maps:
            ratios = [ours / theirs for ours, theirs in
                      zip(times[("zkreset", name)], times[("floor", name)])]
            low, middle, high = statistics.quantiles(ratios, n=4)
            middle = statistics.median(ratios)
            print(f"   {name}: zkreset {medians[('zkreset', name)] * 1e3:.3f} ms, "
                  f"floor {medians[('floor', name)] * 1e3:.3f} ms")
            print(f"      to the floor: median ratio {middle:.2f}, quartiles {low:.2f} and "
                  f"{high:.2f} {target(middle <= 1.25, 'at most 1.25')}")
            print(f"      to the empty program: "
                  f"{medians[('zkreset', name)] / empty_median:.2f} (information)")
        busy_name, quiet_name = "512 transports, 32 monsters", "nothing to change"
        ours = medians[("zkreset", busy_name)] - medians[("zkreset", quiet_name)]
        theirs = medians[("floor", busy_name)] - medians[("floor", quiet_name)]
        print(f"   the busy map's writes, its time less the quiet map's: zkreset "
              f"{ours * 1e3:.3f} ms, floor {theirs * 1e3:.3f} ms")
        print(f"      ratio {ours / theirs:.2f} "
              f"{target(ours <= 1.25 * theirs, 'at most 1.25 times the floor')}")

        size = args.gib << 30
        print(f"3. Clearing a {args.gib} GiB party file")
        party_path = os.path.join(game, "PARTY.ZKD")
        with open(party_path, "wb") as party:
            chunk = b"\x01" * (1 << 20)
            chunk = chunk[:7] + b"\x00" + chunk[8:]
            for _ in range(size >> 20):
                party.write(chunk)
        dd = ["dd", "if=/dev/zero", "of=PARTY.ZKD", "bs=1M", f"count={size >> 20}",
              "conv=notrunc,fsync", "status=none"]
        dd_times, clear_times = [], []
        for _ in range(5):
            dd_times.append(run_timed(dd, game))
            with open(os.path.join(game, "KORVALD.ZKD"), "wb") as korvald:
                korvald.write(quiet_map())
            clear_times.append(run_timed([zkreset], game))
        clear_memory = peak_memory([zkreset], game)
        empty_memory = peak_memory([empty], game)
        dd_median = statistics.median(dd_times)
        clear_median = statistics.median(clear_times)
        ratio = dd_median / clear_median
        print(f"   dd {size / dd_median / 2**20:.0f} MiB/s, zkreset {size / clear_median / 2**20:.0f} "
              f"MiB/s   ratio {ratio:.2f} {target(ratio >= 0.9, 'at least 0.9')}")
        difference = (clear_memory - empty_memory) / 1024
        print(f"   peak memory: empty program {empty_memory} KiB, zkreset {clear_memory} KiB"
              f"   difference {difference:.2f} MiB {target(difference <= 4, 'within 4 MiB')}")
        if os.path.getsize(party_path) != size:
            sys.exit("the party file changed length")

        if args.portable:
            compare_portable(zkreset, os.path.join(args.portable, "reset", "zkreset"), game,
                             args.runs)

    if missed:
        print(f"targets missed: {len(missed)}")
        sys.exit(1)


if __name__ == "__main__":
    main()
