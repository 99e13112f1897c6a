#!/usr/bin/env python3
"""`list` in every output form, side by side with the console form in one run.

Builds the Release program (build/release) unless --no-build, writes two stores
beside copies of it, one of 100 records and one of 1,000,000, with the texts a
station sends (umlauts, character references with and without their ";",
escaping backslashes, wide characters, combining marks, emoji sequences and
flags, a tab), and runs `list width 40` in each form RUNS times, the forms in
turn, output to /dev/null and the locale pinned to C: the lines of the
console, UTF-8 and Waybar forms are cut to 40 columns, the UTF-8 ones by
grapheme clusters. Prints the median wall time of each and its ratio to the
console form, and fails when a UTF-8 form takes more than 1.5 times as long
as the console form on the large store. Needs no network: `list` makes no
connection.

Usage: bench/output_forms.py [--runs N] [--no-build]
"""
import argparse
import os
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PROGRAM = os.path.join(HERE, "build", "release", "VantiroPlaylist")
STORE_SIZES = [100, 1_000_000]
FORMS = [["oem"], ["utf8"], ["json"], ["csv"], ["waybar"]]
WIDTH = ["width", "40"]
UTF8_LIMIT = 1.5

ARTISTS = [b"Die Lichtmaschine", b"Bj\xf6rn K\xe4ssler", b"Guns N\\' Roses",
           b"\xd8rsted &amp; S\xf6hne", b"Zo&euml; &lt;3", b"&#x6771;&#x4EAC; Orchestra",
           b"Simon &amp Garfunkel", b"Bjo&#x308;rk Gu&#x308;dmundsdo&#x301;ttir"]
TITLES = [b"Nachtfalter", b"\xdcber den D\xe4chern", b"Caf&eacute; &ndash; Nacht",
          b"Sag \\\"Hallo\\\"", b"&#x263A; L&auml;cheln", b"Slow Motion Caf\xe9",
          b"&#x1F44D;&#x1F3FD; Family &#x1F468;&#x200D;&#x1F469;&#x200D;&#x1F467; and more",
          b"Gr&uuml;&szlig;e aus K&ouml;ln",
          b"Flags &#x1F1E9;&#x1F1EA;&#x1F1EB;&#x1F1F7; &#x2764;&#xFE0F;\tof a long evening"]


def record(*fields):
    return b"".join(struct.pack("<I", len(f)) + f for f in fields)


def write_store(directory, count):
    with open(os.path.join(directory, "playlists"), "wb") as store:
        for i in range(count):
            time_text = b"%02d:%02d" % ((i // 60) % 24, i % 60)
            store.write(record(time_text, ARTISTS[i % len(ARTISTS)], TITLES[i % len(TITLES)]))


def timed(program, arguments):
    environment = dict(os.environ, LC_ALL="C")
    start = time.perf_counter()
    subprocess.run([program] + arguments, stdout=subprocess.DEVNULL, check=True,
                   env=environment)
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--no-build", action="store_true")
    options = parser.parse_args()
    if not options.no_build:
        subprocess.run(["cmake", "--preset", "release"], cwd=HERE, check=True,
                       stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", "--preset", "release"], cwd=HERE, check=True,
                       stdout=subprocess.DEVNULL)
    failed = False
    print("| store | form | median ms | against the console |")
    print("| --- | --- | --- | --- |")
    for count in STORE_SIZES:
        with tempfile.TemporaryDirectory() as directory:
            program = os.path.join(directory, "VantiroPlaylist")
            shutil.copy(PROGRAM, program)
            write_store(directory, count)
            times = {" ".join(form): [] for form in FORMS}
            for _ in range(options.runs):
                for form in FORMS:
                    times[" ".join(form)].append(timed(program, form + WIDTH + ["list"]))
            console = statistics.median(times["oem"])
            for name, samples in times.items():
                median = statistics.median(samples)
                ratio = median / console
                print(f"| {count:,} | {name} | {median * 1000:.1f} | {ratio:.2f}x |")
                if count == STORE_SIZES[-1] and name != "oem" and ratio > UTF8_LIMIT:
                    failed = True
    if failed:
        print(f"a UTF-8 form took more than {UTF8_LIMIT}x the console form", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
