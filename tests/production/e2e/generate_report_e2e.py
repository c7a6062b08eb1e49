#!/usr/bin/python3
"""End to end: the report operation in the real program, driven by its
test-only command script.

A ball and a larger reference ball come in as model nodes; a difference map
behind the ball is applied, and a report operation behind the map takes
the map as its link (dropped from the tree), a capture of the view, a page
break and the map's distance figures through its buttons. Delete with the
page break selected takes it out again. The saved tree holds the report
record (the 276-byte block with the title, the link and the item count,
the items from byte 768 behind their heads), and a second start shows the
same item lines and link.

Usage: generate_report_e2e.py PATH/TO/workbench
"""

import os
import struct
import sys

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "editing", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "app", "e2e"))
from editing_e2e import command_starts, main_in_work_folder  # noqa: E402
from workbench_e2e import binary_stl, check, keep_shots, sphere_facets  # noqa: E402


def report_record(tree):
    """The first record of group 3, code 34 (the report operation), or None."""
    for start in range(len(tree) - 12):
        valid, length, group, code = struct.unpack("<HIHH", tree[start:start + 10])
        if valid == 1 and group == 3 and code == 34 and 768 <= length <= len(tree) - start:
            return tree[start:start + length]
    return None


def lines(path):
    """The lines of a list box after control-state's first line."""
    return open(path).read().split("\n")[1:-1] if os.path.exists(path) else None


def main():
    return main_in_work_folder("wb_generate_report_e2e_", run)


def run(program, work):
    f, start = command_starts(program, work, seconds=600)
    open(f("ball.stl"), "wb").write(binary_stl(sphere_facets(10.0, 24, 48)))
    open(f("reference.stl"), "wb").write(binary_stl(sphere_facets(10.3, 48, 96)))
    sources = ["open-source " + f("ball.stl"), "wait-view", "wait-splash", "answer no",
               "open-source " + f("reference.stl"), "wait-view"]
    commands = sources + [
        "select Model 1", "insert ODiffMap", "link Model 2", "set EditMaxDist 1", "apply", "wait 300", "ok",
        "select Model 3", "insert OGenerateReport", "link Difference map 1", "set EditReportTitle Ball report",
        "click btnInsertImageCapture", "click btnPageBreak", "click btnInsertDistance", "click btnPageBreak",
        "set ListBoxReportItems 1", "click BtnDelete",
        "control-state " + f("items.txt") + " ListBoxReportItems",
        "control-state " + f("link.txt") + " ListBoxDiffMap",
        "save-form-png " + f("report-form.png"), "ok", "save-tree " + f("tree.qvm")]
    output = start("first", commands)
    check("Unable to generate report" not in output, "the rebuild raised no message")
    keep_shots(f, ["report-form.png"])
    wanted = ["Image capture", "Difference information", "Page break"]
    check(lines(f("items.txt")) == wanted, "the items through the buttons, the selected one deleted (%s)"
          % lines(f("items.txt")))
    check(lines(f("link.txt")) == ["Difference map 1"], "the difference map is linked (%s)" % lines(f("link.txt")))
    if not check(os.path.exists(f("tree.qvm")), "the tree was saved"):
        return
    record = report_record(open(f("tree.qvm"), "rb").read())
    if not check(record is not None, "the tree holds a report record"):
        return
    check(struct.unpack_from("<H", record, 10)[0] == 2, "the record is version 2")
    block = record[288:288 + 276]
    title = block[17:17 + block[16]].decode("cp1252")
    check(title == "Ball report", "the title is kept (%r)" % title)
    check(struct.unpack_from("<i", block, 12)[0] > 0, "the link is kept")
    check(struct.unpack_from("<i", block, 272)[0] == 3, "three items")
    at, heads = 768, []
    while at + 6 <= len(record):
        size, kind = struct.unpack_from("<ih", record, at)
        heads.append((size, kind))
        at += size
    check(heads == [(292, 2), (10, 4), (6, 3)] and at == len(record),
          "the items behind their heads, the record ending with the last (%s)" % heads)

    again = ["open-tree " + f("tree.qvm"), "wait-view", "expand-all", "edit Generate Report 1",
             "control-state " + f("items2.txt") + " ListBoxReportItems",
             "control-state " + f("link2.txt") + " ListBoxDiffMap", "cancel"]
    start("second", again)
    check(lines(f("items2.txt")) == wanted, "the items came back (%s)" % lines(f("items2.txt")))
    check(lines(f("link2.txt")) == ["Difference map 1"], "the link came back (%s)" % lines(f("link2.txt")))


if __name__ == "__main__":
    sys.exit(main())
