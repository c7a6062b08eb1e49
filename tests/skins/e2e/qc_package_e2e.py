#!/usr/bin/python3
"""End to end: the quality-control package edition (16) in the real program.

"workbench --edition 16": New opens the shipped macro tree; the
quality-control toolbars' buttons then follow the insertion rules, one click
after the other: a second input file, a scan beside the input file, a
folder that is there, a flatness measure and a 3-point alignment add
nothing; a distance measure goes into the measures folder, an operation
before the selected model node with a model node added before it, a report
into the difference-map folder; the delete key typed on the operation's
item deletes it with the model node before it. Save tree writes the macro and both reports
("XMLInstantCreated.xml" and "XMLTrendCreated.xml" of the configuration
folder), which xmllint reads and Python's XML parser finds as a "QCReport"
of type instant and trend with the version " 1.00000000000000E+0000".

A second start runs a job ("-i" and a key=value job file naming the macro,
the input and reference models by their paths without extension, and the
two reports): Save
tree answers "COMPLETED=YES" and "SCANINCLUDEDINMACRO=NO" in the job file and
writes the reports where the job says. The windows are kept as pictures
(WB_SCREENSHOT_DIR).

Usage: qc_package_e2e.py PATH/TO/workbench
"""

import os
import shutil
import subprocess
import sys
import time
import xml.etree.ElementTree as ElementTree

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "scanner", "e2e"))
import scan_e2e_support as support  # noqa: E402

check = support.check
e2e = support.e2e


def read(path):
    return open(path, errors="replace").read() if os.path.exists(path) else ""


def check_report(path, kind):
    name = os.path.basename(path)
    if not check(os.path.exists(path), "%s was written" % name):
        return
    if shutil.which("xmllint"):
        check(subprocess.run(["xmllint", "--noout", path], capture_output=True).returncode == 0,
              "xmllint reads %s" % name)
    try:
        root = ElementTree.parse(path).getroot()
    except ElementTree.ParseError as error:
        check(False, "Python parses %s: %s" % (name, error))
        return
    check(root.tag == "QCReport", "%s is a QCReport (%s)" % (name, root.tag))
    check(root.get("type") == kind, "%s is of type %s (%s)" % (name, kind, root.get("type")))
    check(root.get("ver") == " 1.00000000000000E+0000", "%s has its version (%r)" % (name, root.get("ver")))


def tree_lines(path):
    """(depth, caption) of each tree item, in order."""
    return [tuple(line.split("\t", 1)) for line in read(path).splitlines() if line]


# The insertion rules, one click at a time from the shipped new macro: the
# commands, then the items the click adds (depth, caption, the caption it
# follows); None adds nothing.
INSERTIONS = [
    ("Input file beside the shipped input file", ["toolbar-click btnQCSInputFile", "wait 500", "cancel"], None),
    ("Scan beside an input file", ["toolbar-click btnQCSScan"], None),
    ("a folder that is there", ["toolbar-click BtnQCNMeasures"], None),
    ("a flatness measure", ["toolbar-click btnQCIFlatnessMeasure"], None),
    ("a 3-point alignment", ["toolbar-click btnQCI3PointsAlign"], None),
    ("a distance measure", ["toolbar-click btnQCIDistMeasure", "wait 500", "ok"], [("1", "Distance 1", "Measures")]),
    ("an operation before the selected model node", ["select Model 1", "toolbar-click btnQCODecimate", "wait 500", "ok"],
     [("1", "Model 3", "Input model"), ("1", "Decimate 1", "Model 3")]),
    ("a report", ["toolbar-click btnQCIGenerateReport", "wait 500", "ok"], [("1", "Generate report 1", "Difference maps")]),
]


def macro(session):
    f = session.f
    lines = ["wait-activation", "new-document", "wait 1500", "tree-text " + f("tree-0.txt")]
    for i, (_, commands, _) in enumerate(INSERTIONS):
        lines += commands + ["tree-text " + f("tree-%d.txt" % (i + 1))]
    # The tree's delete key, typed for real: the operation goes with the model
    # node before it.
    lines += ["item-rect %s Decimate 1" % f("item.txt"), "wait-file " + f("typed"), "wait 800",
              "tree-text " + f("tree-deleted.txt")]

    def drive(process):
        if not check(e2e.wait_for(f("item.txt"), process), "the script showed the operation's item"):
            return
        left, top, width, height = e2e.read_rect(f("item.txt"))
        e2e.xdotool("mousemove", str(left + width // 3), str(top + height // 2))
        time.sleep(0.3)
        e2e.xdotool("click", "1")
        time.sleep(0.5)
        e2e.xdotool("key", "Delete")
        time.sleep(0.5)
        open(f("typed"), "w").close()

    session.run_script(lines + ["save-window-png " + f("qc_package.png"), "save-tree " + f("macro.qvm"), "quit"],
                       options=["--edition", "16"], drive=drive)
    session.check_script_ran()
    session.keep_pictures("qc_package_", ["qc_package.png"])
    for i, (what, _, added) in enumerate(INSERTIONS):
        before, after = tree_lines(f("tree-%d.txt" % i)), tree_lines(f("tree-%d.txt" % (i + 1)))
        if added is None:
            check(after == before, "%s adds nothing" % what)
            continue
        expected = list(before)
        for depth, caption, behind in added:
            at = [c for _, c in expected].index(behind) + 1
            expected.insert(at, (depth, caption))
        check(after == expected, "%s goes in its place: %s" % (what, [c for _, c in after]))
    kept = [line for line in tree_lines(f("tree-%d.txt" % len(INSERTIONS))) if line[1] not in ("Decimate 1", "Model 3")]
    check(tree_lines(f("tree-deleted.txt")) == kept,
          "the delete key takes the operation with the model node before it: %s" % tree_lines(f("tree-deleted.txt")))
    check(os.path.exists(f("macro.qvm")), "the macro was saved")
    reports = os.path.join(session.config, "quorin")
    check_report(os.path.join(reports, "XMLInstantCreated.xml"), "instant")
    check_report(os.path.join(reports, "XMLTrendCreated.xml"), "trend")


def job(session, tree):
    f = session.f
    for name in ("in.stl", "ref.stl"):
        with open(f(name), "wb") as stl:
            stl.write(e2e.binary_stl(e2e.sphere_facets(10.0, 12, 24)))
    with open(f("job.txt"), "w", newline="") as text:
        text.write("TREEPATH=%s\r\nSELECTEDINPUTMODELPATH=%s\r\nSELECTEDREFERENCEMODELPATH=%s\r\n"
                   "XMLINSTANT=%s\r\nXMLTREND=%s\r\n" % (tree, f("in"), f("ref"), f("instant.xml"), f("trend.xml")))
    session.run_script(["wait-activation", "wait 2000", "save-window-png " + f("qc_job.png"),
                        "save-tree " + f("saved.qvm"), "quit"], options=["--edition", "16", "-i", f("job.txt")])
    session.check_script_ran()
    session.keep_pictures("qc_package_", ["qc_job.png"])
    answer = open(f("job.txt"), newline="").read() if os.path.exists(f("job.txt")) else ""
    check("COMPLETED=YES\r\n" in answer, "the job is answered as completed: %r" % answer)
    check("SCANINCLUDEDINMACRO=NO\r\n" in answer, "and the scan is not in the macro")
    check_report(f("instant.xml"), "instant")
    check_report(f("trend.xml"), "trend")


def run(program, work):
    first = support.Session(program, os.path.join(work, "macro"))
    macro(first)
    job(support.Session(program, os.path.join(work, "job")), first.f("macro.qvm"))


def main():
    program = os.path.abspath(sys.argv[1])
    return e2e.run_in_work("wb_qc_package_e2e_", lambda work: run(program, work))

if __name__ == "__main__":
    sys.exit(main())
