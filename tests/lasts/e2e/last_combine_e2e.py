#!/usr/bin/python3
"""End to end: the last combine edition (19) in the real program.

Two test lasts from the fixture tool (the body last with the pointed toe,
the toe last with the fuller one), the shipped template tree and a batch
file with TREEPATH, INPUTMODELPATH2 (the body last), INPUTMODELPATH (the toe
last) and OUTPUTMODELPATH (".stl"): "workbench --edition 19 -i FILE" reads
both lasts and opens the selection step at the start; the script keeps
"Align shank", goes to the combine step (the "Combine toe/body" template),
keeps the previews' pictures (from the side and from above, where the
boundary curtains show) and those of the form's panel and the view
toolbar, applies, keeps the difference colours' picture, saves and
answers Yes; the program ends by itself. admesh finds the
saved last closed, its heel part lies on the body last and its toe on the
toe last (Open3D's distances), and the batch file holds COMPLETED=YES alone.

Usage: last_combine_e2e.py workbench last_fixture_maker
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

import numpy

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scanner", "e2e"))
import scan_e2e_support as support  # noqa: E402
from last_e2e_support import open3d_distances, stl_triangles, vrml_triangles  # noqa: E402

check = support.check
e2e = support.e2e

TREE = os.path.join(os.path.dirname(os.path.abspath(sys.argv[1])), "Trees", "LastCombineTree.qvm")


def read(path):
    return open(path, encoding="utf-8", errors="replace").read() if os.path.exists(path) else ""


def main():
    program = os.path.abspath(sys.argv[1])
    maker = sys.argv[2]
    work = tempfile.mkdtemp(prefix="wb_last_combine_e2e_")
    try:
        session = support.Session(program, work)
        check(os.path.exists(TREE), "the build made the template tree " + TREE)
        lasts = {}
        for name, toe in (("body", "0"), ("toe", "1")):
            folder = session.f(name)
            made = subprocess.run([maker, folder, "--toe", toe], capture_output=True, text=True)
            check(made.returncode == 0, "the %s last was made: %s" % (name, made.stderr))
            lasts[name] = os.path.join(folder, "last.wrl")
        output = session.f("combined.stl")
        job = session.f("job.txt")
        with open(job, "w", newline="") as f:
            f.write("TREEPATH=%s\r\nINPUTMODELPATH2=%s\r\nINPUTMODELPATH=%s\r\nOUTPUTMODELPATH=%s\r\nLASTID=C 19\r\n"
                    % (TREE, lasts["body"], lasts["toe"], output))
        previews = session.f("previews.png")
        curtains = session.f("curtains.png")
        colours = session.f("difference.png")
        panel = session.f("panel.png")
        view_bar = session.f("view-toolbar.png")
        session.run_script(["wait-activation", "wait 2000",
                            "set ComboBox1 1", "wait 500",
                            "skin-click btnSorvikLastCombine", "wait 1000",
                            "save-form-png " + panel, "save-top-png ViewToolBar " + view_bar,
                            "zoom-all", "wait 500",
                            "save-window-png " + previews,
                            "toolbar-click btnTopView", "wait 1500", "zoom-all", "wait 500",
                            "save-window-png " + curtains,
                            "toolbar-click btnFrontView", "wait 1500",
                            "click btnLastApply", "wait 1000",
                            "click btnShowDifference1", "wait 500",
                            "zoom-all", "wait 500",
                            "save-window-png " + colours,
                            "skin-click btnSorvikSave", "wait 500",
                            "click btnSorvikSkinYes", "wait-terminate 120000"],
                           timeout=900, options=["--edition", "19", "-i", job])
        session.check_script_ran()
        check("Unable" not in session.output and "Invalid" not in session.output,
              "no failure shown: " + session.output[-400:])
        check(read(job).splitlines() == ["COMPLETED=YES"], "the batch file holds COMPLETED=YES alone (got %r)"
              % read(job))
        check(os.path.exists(output), "the combined last was saved")
        if os.path.exists(output):
            admesh = subprocess.run(["admesh", output], capture_output=True, text=True).stdout
            for label in ("Edges fixed", "Facets added", "Backwards edges"):
                line = [x for x in admesh.splitlines() if x.strip().startswith(label)]
                check(line and line[0].split()[-1] == "0", "admesh: %s 0 (%s)" % (label, line))
            parts = re.search(r"Number of parts\s*:\s*(\d+)", admesh)
            check(parts is not None and parts.group(1) == "1", "admesh: one part")
            t = stl_triangles(output)
            points = numpy.unique(t.reshape(-1, 3), axis=0)
            to_body = open3d_distances(vrml_triangles(lasts["body"]), points)
            to_toe = open3d_distances(vrml_triangles(lasts["toe"]), points)
            # The heel part lies on the body last, the toe on the toe last
            # (the lasts share their heel, so the registration leaves the
            # body last where it is). Not every vertex lies on its last: the
            # combine refines both lasts first in rounds of edge splits and
            # sliver repairs, and a repair contracts an edge, which leaves
            # new edges that cut across the curved surface; the next round
            # splits such a chord at its midpoint, off the surface by the
            # chord's sagitta (a few thousandths here, up to about 0.03 at
            # the heel's tight curve). So all but a few per cent lie within
            # 1e-3, every one within 0.05.
            heel = points[:, 0] < 25
            toe = points[:, 0] > 48
            check(heel.sum() > 100 and toe.sum() > 50, "points on both ends (%d, %d)" % (heel.sum(), toe.sum()))
            for what, near, part in (("heel on the body last", to_body, heel), ("toe on the toe last", to_toe, toe)):
                d = near[part]
                share = float((d < 1e-3).mean()) if len(d) else 0.0
                check(share > 0.95 and float(d.max()) < 0.05,
                      "the %s (%.1f %% within 1e-3, worst %.5f)" % (what, 100 * share, float(d.max())))
        session.keep_pictures("last_combine_",
                              [os.path.basename(p) for p in (previews, curtains, colours, panel, view_bar)])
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
