#!/usr/bin/python3
"""End to end: the last-scan edition (7) in the real program.

An interactive start "-s TREE" with the shipped template tree: the process
toolbar's twelve buttons (names, hints, the load step hidden, the steps up
to "Open point cloud" enabled once the tree is loaded, no step clicked), the
two view toggles enabled, no warning about the tree.

Batch runs "-i FILE" that name the tree and the scan (INPUTMODELPATH): the
open and transformation steps are hidden, the scan is read at once; a mesh
hides "Reduce point cloud" and "Triangulate", a mesh that carries a feathCrv
hides "Find bottom curve" too, and an ASC point cloud shows all three. The
pictures are kept.

Usage: last_scan_e2e.py workbench last_fixture_maker
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scanner", "e2e"))
import scan_e2e_support as support  # noqa: E402

check = support.check
e2e = support.e2e

# Name, hint, visible and enabled once the tree is loaded (step 1 current,
# its reach step 2).
BUTTONS = [
    ("btnSorvikOpen", "Open point cloud", 1, 1),
    ("btnSorvikReduce", "Reduce point cloud", 1, 0),
    ("btnSorvikSplineExtract1", "Find bottom curve", 1, 0),
    ("btnSorvikTriangulate", "Triangulate", 1, 0),
    ("btnSorvikDecimate", "Decimate", 1, 0),
    ("btnSorvikRemoveArtefacts", "Remove artefacts", 1, 0),
    ("btnSorvikSmooth", "Smooth", 1, 0),
    ("btnSorvikLastTopCut", "Cut top part", 1, 0),
    ("btnSorvikSave", "Save model", 1, 0),
    ("btnSorvikSaveTransform", "Save transformation", 1, 0),
    ("btnSorvikLoadTree", "Load tree", 0, 0),
    ("btnSorvikSaveTree", "Save tree", 1, 1),
]


def read(path):
    return open(path, encoding="utf-8", errors="replace").read() if os.path.exists(path) else ""


def buttons(skin_text):
    """Name -> (visible, enabled, down, hint) of the skin-text's buttons."""
    found = {}
    for m in re.finditer(r'^button (\S+) visible=(\d) enabled=(\d) down=(\d).*hint="([^"]*)"', skin_text, re.M):
        found[m.group(1)] = (int(m.group(2)), int(m.group(3)), int(m.group(4)), m.group(5))
    return found


def template(session):
    return os.path.join(session.folder, "Trees", "LastScanTree.qvm")


def interactive_run(session):
    session.run_script(["wait-activation", "wait 1000", "skin-text " + session.f("skin.txt"),
                        "save-window-png " + session.f("interactive.png"), "quit"],
                       options=["--edition", "7", "-s", template(session)])
    session.check_script_ran()
    found = buttons(read(session.f("skin.txt")))
    for name, hint, visible, enabled in BUTTONS:
        got = found.get(name)
        check(got is not None and got[:2] == (visible, enabled) and got[3] == hint,
              "%s shown %d, enabled %d, hint %r (got %r)" % (name, visible, enabled, hint, got))
    check(all(got[2] == 0 for got in found.values() if got[0] == 1 and got is not None
              and not got[3].startswith("Show") and not got[3].startswith("View")),
          "no step button is down: the start clicks no step")
    for view in ("btnSorvikViewSplines", "btnSorvikViewDetails"):
        check(found.get(view, (0, 0))[1] == 1, view + " is enabled")
    check("Incompatible" not in session.output, "the template tree binds every item")
    session.keep_pictures("last_scan_", ["interactive.png"])


def batch_open(session, name, scan, hidden):
    tree = session.f("tree_%s.qvm" % name)
    shutil.copy(template(session), tree)
    job = session.f("job_%s.txt" % name)
    with open(job, "w", newline="") as f:
        f.write("TREEPATH=%s\r\nINPUTMODELPATH=%s\r\nSHOESIZE=40\r\n" % (tree, scan))
    skin_file = session.f("skin_%s.txt" % name)
    session.run_script(["wait-activation", "wait 2000", "skin-text " + skin_file,
                        "save-window-png " + session.f("opened_%s.png" % name), "quit"],
                       options=["--edition", "7", "-i", job])
    session.check_script_ran()
    found = buttons(read(skin_file))
    for button in ("btnSorvikOpen", "btnSorvikSaveTransform", "btnSorvikLoadTree", "btnSorvikSaveTree"):
        check(found.get(button, (1,))[0] == 0, "%s: %s hidden in a batch run" % (name, button))
    for button in ("btnSorvikReduce", "btnSorvikTriangulate", "btnSorvikSplineExtract1"):
        want = 0 if button in hidden else 1
        check(found.get(button, (-1,))[0] == want,
              "%s: %s shown %d (got %r)" % (name, button, want, found.get(button)))
    check("Incompatible" not in session.output, name + ": no warning about the tree")
    session.keep_pictures("last_scan_", ["opened_%s.png" % name])


def main():
    program = os.path.abspath(sys.argv[1])
    work = tempfile.mkdtemp(prefix="wb_last_scan_e2e_")
    try:
        session = support.Session(program, work)
        made = subprocess.run([sys.argv[2], session.files], capture_output=True, text=True)
        check(made.returncode == 0, "the test last was made: " + made.stderr)
        interactive_run(session)
        batch_open(session, "mesh", session.f("last.wrl"), {"btnSorvikReduce", "btnSorvikTriangulate"})
        # The same mesh whose top curve is called feathCrv.
        feather = session.f("last_feather.wrl")
        open(feather, "w").write(read(session.f("last.wrl")).replace("DEF topCrv ", "DEF feathCrv "))
        batch_open(session, "feather", feather,
                   {"btnSorvikReduce", "btnSorvikTriangulate", "btnSorvikSplineExtract1"})
        batch_open(session, "cloud", session.f("last_side.asc"), set())
    finally:
        if not e2e.FAILURES:
            shutil.rmtree(work, ignore_errors=True)
        else:
            print("kept for inspection: " + work)
    if e2e.FAILURES:
        print("%d check(s) failed" % len(e2e.FAILURES))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
