#!/usr/bin/env python3
"""Reads and edits the plug-in state that the standalone program keeps in its
settings file (the "filterState" value).

standalone_state.py check <settings>   the state is the effect's own, with all twelve parameters
standalone_state.py edit <settings>    sets "saturation" to 77.04 and the program index to 4
standalone_state.py edited <settings>  the program saved them again: index 4, saturation 77 (its
                                       0.1 step), so the state was read back and written anew
"""
import os
import re
import sys
import xml.etree.ElementTree as ET

# JUCE's MemoryBlock base-64 form: "<size>.<6-bit digits, least significant bits first>".
TABLE = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
MAGIC = b"VC2!"
PARAMETER_IDS = {"power", "source", "subsource", "input", "load", "tube", "saturation",
                 "air", "fatter", "hype", "mix", "output"}


def project_version():
    """The version the project declares, which the state must carry."""
    cmake = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "CMakeLists.txt")
    with open(cmake, encoding="utf-8") as f:
        return re.search(r"project\(\s*TarnelTube\s+VERSION\s+([0-9.]+)", f.read()).group(1)


def decode(text):
    size_text, digits = text.split(".", 1)
    data = bytearray(int(size_text))
    for i, ch in enumerate(digits):
        value = TABLE.index(ch)
        for bit in range(6):
            pos = i * 6 + bit
            if pos < len(data) * 8 and value & (1 << bit):
                data[pos >> 3] |= 1 << (pos & 7)
    return bytes(data)


def encode(data):
    digits = []
    for i in range((len(data) * 8 + 5) // 6):
        value = 0
        for bit in range(6):
            pos = i * 6 + bit
            if pos < len(data) * 8 and data[pos >> 3] & (1 << (pos & 7)):
                value |= 1 << bit
        digits.append(TABLE[value])
    return "%d.%s" % (len(data), "".join(digits))


def load(path):
    tree = ET.parse(path)
    for value in tree.getroot().iter("VALUE"):
        if value.get("name") == "filterState":
            return tree, value
    sys.exit("no filterState in " + path)


def state_of(entry):
    blob = decode(entry.get("val"))
    if blob[:4] != MAGIC:
        sys.exit("the state does not start with the XML blob magic")
    length = int.from_bytes(blob[4:8], "little")
    state = ET.fromstring(blob[8:8 + length].rstrip(b"\0").decode("utf-8"))
    if state.tag != "TarnelTube":
        sys.exit("the state's root is %r" % state.tag)
    ids = [p.get("id") for p in state.iter("PARAM")]
    if set(ids) != PARAMETER_IDS or len(ids) != len(PARAMETER_IDS):
        sys.exit("the state's parameters are %s" % sorted(ids))
    return state


def parameter(state, pid):
    return next(p for p in state.iter("PARAM") if p.get("id") == pid)


def main():
    command, path = sys.argv[1], sys.argv[2]
    tree, entry = load(path)
    state = state_of(entry)
    print("state: program %s, version %s, saturation %s" % (
        state.get("program"), state.get("version"), parameter(state, "saturation").get("value")))

    if command == "check":
        if state.get("version") != project_version():
            sys.exit("the state's version is %r" % state.get("version"))
    elif command == "edit":
        state.set("program", "4")
        parameter(state, "saturation").set("value", "77.04")
        text = b'<?xml version="1.0" encoding="UTF-8"?>' + ET.tostring(state, encoding="unicode").encode("utf-8")
        blob = MAGIC + len(text).to_bytes(4, "little") + text + b"\0"
        entry.set("val", encode(blob))
        tree.write(path, encoding="UTF-8", xml_declaration=True)
    elif command == "edited":
        if state.get("program") != "4" or float(parameter(state, "saturation").get("value")) != 77.0:
            sys.exit("the edited state was not restored and saved again")
    else:
        sys.exit("unknown command " + command)


if __name__ == "__main__":
    main()
