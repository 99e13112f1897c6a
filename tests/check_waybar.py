#!/usr/bin/env python3
"""Checks a file of Waybar output: one line, one JSON object with the four
texts, each valid UTF-8 and valid Pango markup (read by an XML parser inside a
<span>, which accepts exactly Pango's escapes). Prints "ok" or the fault."""

import json
import sys
import xml.etree.ElementTree as ElementTree

KEYS = ["text", "tooltip", "class", "alt"]


def main():
    data = open(sys.argv[1], "rb").read()
    text = data.decode("utf-8", errors="strict")
    if not text.endswith("\n") or text.count("\n") != 1:
        return "not one line with its line end"
    obj = json.loads(text, parse_constant=lambda c: (_ for _ in ()).throw(ValueError(c)))
    if list(obj) != KEYS:
        return "keys %r" % list(obj)
    for key in KEYS:
        ElementTree.fromstring("<span>" + obj[key] + "</span>")
    if obj["tooltip"].endswith("\n"):
        return "tooltip ends with a line end"
    return "ok"


if __name__ == "__main__":
    try:
        print(main())
    except Exception as failure:  # every fault is the answer, not a crash
        print("%s: %s" % (type(failure).__name__, failure))
