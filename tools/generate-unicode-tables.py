#!/usr/bin/env python3
"""Writes text/unicode_tables.cpp, the character tables of the UTF-8 output.

Sources, all on a Debian machine without a network:
  - the HTML named character references: Python's html.entities.html5, the
    WHATWG list (https://html.spec.whatwg.org/entities.json). The list names
    each reference with its ";", and once more without it where the HTML
    parser takes it without (the legacy names: "&amp", "&eacute", ...); the
    table holds every name once, marked when its ";" may be left out;
  - simple case mappings, general categories, East Asian widths, grapheme
    cluster breaks and emoji properties: the Unicode Character Database of
    Debian's unicode-data package under /usr/share/unicode (UnicodeData.txt,
    EastAsianWidth.txt, PropList.txt, DerivedAge.txt,
    auxiliary/GraphemeBreakProperty.txt, emoji/emoji-data.txt).

Column widths follow the C library's wcwidth in C.UTF-8 (glibc builds its
width table from the same files by the rules in column_widths below); where
they differ on purpose, the difference is in WIDTH_DIFFERENCES with its
reason, and the table kWcwidthDifferences lists those code points so that a
test can hold every other code point to wcwidth.

Usage: tools/generate-unicode-tables.py [output file]
The output file is text/unicode_tables.cpp of this tree unless given.
"""

import html.entities
import os
import sys

UNICODE_DIR = "/usr/share/unicode"
ZERO_WIDTH_CATEGORIES = {"Mn", "Me", "Cf"}
WIDE_CLASSES = {"W", "F"}

# The Unicode version of the C library's width table (glibc 2.36, Debian 12):
# it knows no character assigned after it.
C_LIBRARY_UNICODE_VERSION = (14, 0)

# Code points per block of the two-stage property table.
PROPERTY_BLOCK = 256

# Grapheme_Cluster_Break values, in the order of the GraphemeBreak enum of
# text/unicode_tables.h; Other is every code point the file leaves out.
GRAPHEME_BREAK_VALUES = [
    "Other", "CR", "LF", "Control", "Extend", "ZWJ", "Regional_Indicator",
    "Prepend", "SpacingMark", "L", "V", "T", "LV", "LVT",
]


def unicode_version():
    with open(f"{UNICODE_DIR}/EastAsianWidth.txt", encoding="utf-8") as f:
        return f.readline().lstrip("# ").strip()


def read_unicode_data():
    """(code point, category, simple upper, simple lower) for every character."""
    rows = []
    with open(f"{UNICODE_DIR}/UnicodeData.txt", encoding="utf-8") as f:
        pending_first = None
        for line in f:
            fields = line.rstrip("\n").split(";")
            point = int(fields[0], 16)
            name, category = fields[1], fields[2]
            upper = int(fields[12], 16) if fields[12] else None
            lower = int(fields[13], 16) if fields[13] else None
            if name.endswith(", First>"):
                pending_first = point
                continue
            if name.endswith(", Last>"):
                for p in range(pending_first, point + 1):
                    rows.append((p, category, None, None))
                pending_first = None
                continue
            rows.append((point, category, upper, lower))
    return rows


def read_property_file(path):
    """(first, last, value) for each data line of a UCD property file."""
    spans = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            span, value = (part.strip() for part in line.split(";")[:2])
            first, _, last = span.partition("..")
            spans.append((int(first, 16), int(last or first, 16), value))
    return spans


def points_with(path, wanted):
    points = set()
    for first, last, value in read_property_file(path):
        if value in wanted:
            points.update(range(first, last + 1))
    return points


def merge_ranges(points):
    ranges = []
    for p in sorted(points):
        if ranges and ranges[-1][1] + 1 == p:
            ranges[-1][1] = p
        else:
            ranges.append([p, p])
    return ranges


def column_widths(rows):
    """The code points of width 0 and of width 2, as glibc derives them.

    0: nonspacing and enclosing marks and format characters, except the
       prepended concatenation marks (Arabic and Kaithi number signs, which
       are drawn as a character of their own) and the soft hyphen (shown as a
       hyphen); and the Hangul medial and final jamo, which combine with the
       initial jamo before them into one syllable two columns wide.
    2: East Asian Wide and Fullwidth, and the circled numbers on black squares
       U+3248-U+324F and the Yijing hexagram symbols U+4DC0-U+4DFF, which
       CJK fonts draw two columns wide.
    """
    zero = {p for p, category, _, _ in rows if category in ZERO_WIDTH_CATEGORIES}
    zero -= points_with(f"{UNICODE_DIR}/PropList.txt", {"Prepended_Concatenation_Mark"})
    zero.discard(0x00AD)
    zero |= points_with(f"{UNICODE_DIR}/auxiliary/GraphemeBreakProperty.txt", {"V", "T"})
    wide = points_with(f"{UNICODE_DIR}/EastAsianWidth.txt", WIDE_CLASSES)
    wide |= set(range(0x3248, 0x3250)) | set(range(0x4DC0, 0x4E00))
    return zero, wide - zero


def width_differences(rows):
    """(reason, code points) where columnWidth differs from wcwidth on purpose."""
    categories = {p: category for p, category, _, _ in rows}
    newer = set()
    for first, last, age in read_property_file(f"{UNICODE_DIR}/DerivedAge.txt"):
        if tuple(int(n) for n in age.split(".")) > C_LIBRARY_UNICODE_VERSION:
            newer.update(range(first, last + 1))
    by_category = {}
    for p, category in categories.items():
        by_category.setdefault(category, set()).add(p)
    unassigned = set(range(0x110000)) - set(categories)
    return [
        # wcwidth gives -1 (0 for NUL). The UTF-8 forms print a control as
        # U+FFFD, and count a tab by the column it stands at.
        ("control characters: printed as U+FFFD, a tab by its column",
         by_category["Cc"]),
        # wcwidth gives -1; the UTF-8 forms print them as U+FFFD.
        ("line and paragraph separators: printed as U+FFFD",
         by_category["Zl"] | by_category["Zp"]),
        # wcwidth gives -1; no UTF-8 text holds them.
        ("surrogates: no UTF-8 text holds them", by_category["Cs"]),
        # wcwidth gives -1 for a code point no character has; a terminal draws
        # one as a box, as wide as the block's East Asian width says.
        ("unassigned: as wide as the East Asian width of their block", unassigned),
        # wcwidth gives -1: the C library's table predates them.
        ("assigned after the C library's Unicode %d.%d: widths from the data above"
         % C_LIBRARY_UNICODE_VERSION, newer - unassigned),
    ]


def character_properties(zero_width, wide, pictographic, emoji):
    """One byte per code point, as text/unicode_tables.h describes it."""
    index = {name: i for i, name in enumerate(GRAPHEME_BREAK_VALUES)}
    properties = bytearray(0x110000)
    for first, last, value in read_property_file(
            f"{UNICODE_DIR}/auxiliary/GraphemeBreakProperty.txt"):
        for p in range(first, last + 1):
            properties[p] = index[value]
    for p in range(0x110000):
        columns = 0 if p in zero_width else 2 if p in wide else 1
        properties[p] |= columns << 4 | (p in pictographic) << 6 | (p in emoji) << 7
    return properties


def main():
    default = os.path.join(os.path.dirname(__file__), "..", "text", "unicode_tables.cpp")
    output = sys.argv[1] if len(sys.argv) > 1 else default
    rows = read_unicode_data()
    zero_width, wide = column_widths(rows)
    lower = [(p, l) for p, _, _, l in rows if l is not None and l != p]
    upper = [(p, u) for p, _, u, _ in rows if u is not None and u != p]
    emoji_data = f"{UNICODE_DIR}/emoji/emoji-data.txt"

    references = []
    for name, text in html.entities.html5.items():
        if not name.endswith(";"):
            # A legacy name: the same characters as the name with its ";".
            assert html.entities.html5[name + ";"] == text, name
            continue
        points = [ord(c) for c in text]
        assert 1 <= len(points) <= 2, name
        bare = name[:-1]
        optional = bare in html.entities.html5
        references.append((bare, points[0], points[1] if len(points) == 2 else 0, optional))
    references.sort(key=lambda r: r[0].encode("ascii"))
    # text/character_references.cpp tries names of at most 6 letters without ";".
    assert max(len(r[0]) for r in references if r[3]) <= 6

    out = []
    out.append("// Generated by tools/generate-unicode-tables.py; do not edit.")
    out.append("// Named references: the WHATWG list (html.spec.whatwg.org/entities.json) as")
    out.append("// Python's html.entities.html5 holds it. Case mappings, categories, widths,")
    out.append("// grapheme cluster breaks and emoji properties: the Unicode Character")
    out.append(f"// Database ({unicode_version()}).")
    out.append('#include "text/unicode_tables.h"')
    out.append("")
    out.append("// One entry a line, as generated.")
    out.append("// clang-format off")
    out.append("const NamedReference kNamedReferences[] = {")
    for name, first, second, optional in references:
        flag = "true" if optional else "false"
        out.append(f'    {{"{name}", 0x{first:04X}, 0x{second:04X}, {flag}}},')
    out.append("};")
    out.append(f"const std::size_t kNamedReferenceCount = {len(references)};")
    # Where the names of each first byte begin, so that a search looks among them alone.
    firsts = [next((i for i, r in enumerate(references) if ord(r[0][0]) >= b), len(references))
              for b in range(129)]
    out.append("const unsigned short kNamedReferenceFirstByte[129] = {")
    for start in range(0, 129, 16):
        out.append("    " + " ".join(f"{i}," for i in firsts[start:start + 16]))
    out.append("};")
    for table, pairs in (("kSimpleLowerCase", lower), ("kSimpleUpperCase", upper)):
        out.append("")
        out.append(f"const CaseMapping {table}[] = {{")
        for source, target in sorted(pairs):
            out.append(f"    {{0x{source:04X}, 0x{target:04X}}},")
        out.append("};")
        out.append(f"const std::size_t {table}Count = {len(pairs)};")
    properties = character_properties(zero_width, wide,
                                      points_with(emoji_data, {"Extended_Pictographic"}),
                                      points_with(emoji_data, {"Emoji"}))
    blocks = {}
    index = []
    for start in range(0, 0x110000, PROPERTY_BLOCK):
        block = bytes(properties[start:start + PROPERTY_BLOCK])
        index.append(blocks.setdefault(block, len(blocks)))
    assert len(blocks) <= 256
    out.append("")
    out.append(f"const unsigned char kPropertyBlockIndex[{len(index)}] = {{")
    for start in range(0, len(index), 16):
        out.append("    " + " ".join(f"{i}," for i in index[start:start + 16]))
    out.append("};")
    out.append(f"const unsigned char kPropertyBlocks[{len(blocks)}][{PROPERTY_BLOCK}] = {{")
    for block in blocks:
        out.append("    {")
        for start in range(0, PROPERTY_BLOCK, 16):
            out.append("        " + " ".join(f"0x{b:02X}," for b in block[start:start + 16]))
        out.append("    },")
    out.append("};")

    differences = width_differences(rows)
    out.append("")
    out.append("// Where columnWidth differs from the C library's wcwidth in C.UTF-8 on")
    out.append("// purpose; the reasons are in the generator, and these:")
    for i, (reason, _) in enumerate(differences):
        out.append(f"//   {i}: {reason}")
    entries = sorted((first, last, i) for i, (_, points) in enumerate(differences)
                     for first, last in merge_ranges(points))
    out.append("const WidthDifference kWcwidthDifferences[] = {")
    for first, last, reason in entries:
        out.append(f"    {{0x{first:04X}, 0x{last:04X}, {reason}}},")
    out.append("};")
    out.append(f"const std::size_t kWcwidthDifferencesCount = {len(entries)};")
    out.append("// clang-format on")
    with open(output, "w", encoding="ascii") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
