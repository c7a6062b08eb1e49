#!/usr/bin/python3
"""End to end: the net-to-gross edition (20) in the real program.

The test last (VRML with its named curves, from the fixture tool), the
shipped tree (a copy) and a batch file with TREEPATH, INPUTMODELPATH,
OUTPUTMODELPATH and CUTTOPPART=no (lower case, so the top is cut):
"workbench --edition 20 -i FILE" opens the last at the start; the script
opens the net/gross step, sets the insole height to 4 mm, applies, goes to
the save step and answers Yes; the program ends by itself. The saved
model's bottom lies 0.8 below the input's and its top where it was (numpy),
admesh finds it closed, and the batch file holds COMPLETED=YES alone. The
start's front view shows the whole last in the laid-out view. The picture
of the converted last is kept.

Usage: last_net_gross_e2e.py workbench last_fixture_maker
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

import numpy

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scanner", "e2e"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import scan_e2e_support as support  # noqa: E402
from last_e2e_support import read, vrml_mesh, vrml_points  # noqa: E402

check = support.check
e2e = support.e2e


def vrml_to_stl(path, stl):
    """The first IndexedFaceSet written as an ASCII STL for admesh."""
    p, faces = vrml_mesh(path)
    with open(stl, "w") as f:
        f.write("solid m\n")
        for a, b, c in faces:
            f.write(" facet normal 0 0 0\n  outer loop\n")
            for v in (p[a], p[b], p[c]):
                f.write("   vertex %.7g %.7g %.7g\n" % tuple(v))
            f.write("  endloop\n endfacet\n")
        f.write("endsolid m\n")
    return len(faces)


def check_start_view(session):
    """The batch start fits the last to the laid-out view: both corners of
    its box inside, and the box at least half the view wide."""
    view = [int(w) for w in read(session.f("view.txt")).split()]
    corners = [[int(w) for w in read(session.f("corner%d.txt" % k)).split()] for k in (0, 1)]
    if not check(len(view) == 4 and all(len(c) == 2 for c in corners), "the view and the last's box were read back"):
        return
    x, y, w, h = view
    check(w > 600 and h > 400, "the view has its laid-out size (%d x %d)" % (w, h))
    check(all(x <= c[0] < x + w and y <= c[1] < y + h for c in corners),
          "the last's box lies inside the view at the start (%r in %r)" % (corners, view))
    check(abs(corners[1][0] - corners[0][0]) > w / 2, "the last fills the view's width (%r in %r)" % (corners, view))


def main():
    program = os.path.abspath(sys.argv[1])
    fixture_maker = sys.argv[2]
    work = tempfile.mkdtemp(prefix="wb_last_net_gross_e2e_")
    try:
        session = support.Session(program, work)
        made = subprocess.run([fixture_maker, session.files], capture_output=True, text=True)
        check(made.returncode == 0, "the test last was made: " + made.stderr)
        last = session.f("last.wrl")
        tree = session.f("tree.qvm")
        shutil.copy(os.path.join(session.folder, "Trees", "LastNetGrossTree.qvm"), tree)
        saved = session.f("gross.wrl")
        job = session.f("job.txt")
        with open(job, "w", newline="") as f:
            f.write("TREEPATH=%s\r\nINPUTMODELPATH=%s\r\nOUTPUTMODELPATH=%s\r\nCUTTOPPART=no\r\n" % (tree, last, saved))
        # Where the start's front view puts the last's bounding box, read
        # back before anything else moves the view.
        lo, hi = vrml_points(last).min(axis=0), vrml_points(last).max(axis=0)
        corners = ["view-point %s %r %r %r" % (session.f("corner%d.txt" % k), q[0], q[1], q[2])
                   for k, q in enumerate((lo, hi))]
        session.run_script(["wait-activation", "wait 2000", "view-rect " + session.f("view.txt")] + corners +
                           ["skin-text " + session.f("skin.txt"),
                            "skin-click btnSorvikNettoBrutto", "wait 500",
                            "set SorvikEditSoleHeight 4", "click btnLastApply", "wait 500",
                            "save-window-png " + session.f("gross.png"),
                            "skin-click btnSorvikSave", "wait 500",
                            "click btnSorvikSkinYes", "wait-terminate 120000"],
                           timeout=600, options=["--edition", "20", "-i", job])
        session.check_script_ran()
        check("Unable" not in session.output, "no failure shown: " + session.output[-600:])
        check("Incompatible" not in session.output, "the shipped tree binds every item")
        check_start_view(session)
        skin = read(session.f("skin.txt"))
        check(re.search(r"^button btnSorvikOpen visible=0", skin, re.M) is not None,
              "the open step is hidden in a batch run")
        check(read(job).splitlines() == ["COMPLETED=YES"], "the batch file holds COMPLETED=YES alone (got %r)" % read(job))
        net, gross = vrml_points(last), vrml_points(saved)
        check(net.shape == gross.shape, "the saved model has the input's points (%r, %r)" % (net.shape, gross.shape))
        if net.shape == gross.shape:
            drop = net[:, 1] - gross[:, 1]
            check(abs(net[:, 1].min() - gross[:, 1].min() - 0.8) < 1e-3,
                  "the bottom lies 0.8 below the input's (got %.4f)" % (net[:, 1].min() - gross[:, 1].min()))
            check(abs(net[:, 1].max() - gross[:, 1].max()) < 1e-3, "the top stays where it was")
            check(drop.min() > -1e-4 and drop.max() < 0.8 + 1e-3, "no point moves up or more than 0.8")
            check(numpy.abs(net[:, [0, 2]] - gross[:, [0, 2]]).max() < 1e-4, "X and Z unchanged")
        stl = session.f("gross.stl")
        if os.path.exists(saved):
            vrml_to_stl(saved, stl)
            report = subprocess.run(["admesh", stl], capture_output=True, text=True).stdout
            edges = re.search(r"Edges fixed\s*:\s*(\d+)", report)
            opened = re.search(r"Number of parts\s*:\s*(\d+)", report)
            backwards = re.search(r"Backwards edges\s*:\s*(\d+)", report)
            check(edges is not None and int(edges.group(1)) == 0, "admesh fixes no edge (the model is closed)")
            check(opened is not None and int(opened.group(1)) == 1, "admesh finds one part")
            check(backwards is not None and int(backwards.group(1)) == 0, "no backwards edge")
        session.keep_pictures("last_net_gross_", ["gross.png"])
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
