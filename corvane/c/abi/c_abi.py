#!/usr/bin/python3
"""The ABI of corvane's C interface, as abidw (Debian's abigail-tools) reads it from the shared
library, cut down to what a C host depends on: the exported corvane_ functions and every type
their parameters and results reach. The library's C++ interface and its internals are left
out, so the record changes only when the C interface does.

  c_abi.py dump LIBRARY OUT.abi      write the C interface's ABI of LIBRARY (built with -g)
"""
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

SUPPRESSIONS = """\
[suppress_function]
  symbol_name_not_regexp = ^corvane_
  drop = yes
[suppress_variable]
  symbol_name_not_regexp = ^corvane_
  drop = yes
"""


def abidw(library):
    with tempfile.NamedTemporaryFile("w", suffix=".supp") as supp:
        supp.write(SUPPRESSIONS)
        supp.flush()
        return subprocess.run(
            ["abidw", "--suppressions", supp.name, "--no-show-locs", "--no-corpus-path",
             "--no-comp-dir-path", "--no-elf-needed", "--drop-undefined-syms",
             "--type-id-style", "hash", library],
            check=True, capture_output=True, text=True).stdout


def is_c_function(element):
    return element.tag == "function-decl" and element.get("name", "").startswith("corvane_")


def cut(corpus):
    """One translation unit: the corvane_ functions and the types they reach, in name order."""
    defined = {}
    functions = []
    for unit in corpus.iter("abi-instr"):
        for element in unit.iter():
            if element.get("id") is not None:
                defined.setdefault(element.get("id"), element)
        functions += [f for f in unit if is_c_function(f)]
    needed, queue = {}, [functions]
    while queue:
        for element in queue.pop():
            for node in element.iter():
                type_id = node.get("type-id")
                if type_id is not None and type_id not in needed and type_id in defined:
                    needed[type_id] = defined[type_id]
                    queue.append([defined[type_id]])
    out = ET.Element("abi-corpus", {k: corpus.get(k) for k in ("version", "architecture", "soname")
                                    if corpus.get(k) is not None})
    symbols = ET.SubElement(out, "elf-function-symbols")
    for symbol in sorted(corpus.iter("elf-symbol"), key=lambda s: s.get("name")):
        if symbol.get("name", "").startswith("corvane_"):
            symbols.append(symbol)
    unit = ET.SubElement(out, "abi-instr",
                         {"address-size": "64", "path": "corvane/c", "language": "LANG_C11"})
    for type_id in sorted(needed):
        unit.append(needed[type_id])
    seen = set()
    for function in sorted(functions, key=lambda f: f.get("name")):
        if function.get("name") not in seen:
            seen.add(function.get("name"))
            unit.append(function)
    ET.indent(out)
    return ET.tostring(out, encoding="unicode") + "\n"


def main(argv):
    if len(argv) != 4 or argv[1] != "dump":
        sys.exit(__doc__)
    with open(argv[3], "w") as out:
        out.write(cut(ET.fromstring(abidw(argv[2]))))


if __name__ == "__main__":
    main(sys.argv)
