#!/usr/bin/python3
"""End to end: the IGES export edition (23) in the real program.

The prepared test last with its seven curves, saved at twice its size as
VRML (the fixture tool), a tree made from the shipped listing whose "Scale 1"
halves it, and a batch file with TREEPATH, INPUTMODELPATH and OUTPUTMODELPATH
(".igs"): "workbench --edition 23 -i FILE" opens the model at the start; the
script goes to step 3, applies "Trimmed surface (1)", goes to step 4 (Scale
model ticked, factor 2) and answers Yes; the program ends by itself. OCCT
reads 4 valid faces from the file, whose sample points lie within 0.4 of the
opened model (the fit's 0.2 at twice the size), and the batch file holds
COMPLETED=YES alone. The same with "Trimmed surface (2)" gives 9 faces. The
wire-frame picture of the converted model is kept.

Usage: last_iges_export_e2e.py workbench last_fixture_maker scanning-tree-maker occt_iges
"""

import os
import shutil
import subprocess
import sys
import tempfile

import numpy

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scanner", "e2e"))
import scan_e2e_support as support  # noqa: E402
from last_e2e_support import vrml_mesh  # noqa: E402

check = support.check
e2e = support.e2e

LISTING = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "lasts", "trees",
                       "LastIGESExportTree.txt")


def read(path):
    return open(path, encoding="utf-8", errors="replace").read() if os.path.exists(path) else ""


def distances(points, mesh):
    """Each point's distance to the nearest triangle (closest points on the
    triangles, region by region)."""
    v, f = mesh
    a, b, c = v[f[:, 0]], v[f[:, 1]], v[f[:, 2]]
    ab, ac = b - a, c - a
    result = []
    for p in points:
        ap, bp, cp = p - a, p - b, p - c
        d1, d2 = (ab * ap).sum(1), (ac * ap).sum(1)
        d3, d4 = (ab * bp).sum(1), (ac * bp).sum(1)
        d5, d6 = (ab * cp).sum(1), (ac * cp).sum(1)
        va, vb, vc = d3 * d6 - d5 * d4, d5 * d2 - d1 * d6, d1 * d4 - d3 * d2
        best = numpy.full(len(a), numpy.inf)
        # The edges, for points whose nearest place is on the border.
        for s, t in ((a, b), (b, c), (c, a)):
            e = t - s
            u = numpy.clip(((p - s) * e).sum(1) / numpy.maximum((e * e).sum(1), 1e-30), 0, 1)
            best = numpy.minimum(best, numpy.linalg.norm(s + e * u[:, None] - p, axis=1))
        # Inside the triangle proper the plane distance is exact.
        inner = (va >= 0) & (vb >= 0) & (vc >= 0)
        if inner.any():
            n = numpy.cross(ab[inner], ac[inner])
            n /= numpy.maximum(numpy.linalg.norm(n, axis=1), 1e-30)[:, None]
            best[inner] = numpy.minimum(best[inner], numpy.abs((ap[inner] * n).sum(1)))
        result.append(best.min())
    return result


def occt_check(occt, path):
    out = subprocess.run([occt, "check", path, "40"], capture_output=True, text=True)
    faces, valid, points = 0, [], []
    for line in out.stdout.splitlines():
        words = line.split()
        if words[:1] == ["faces"]:
            faces = int(words[1])
        elif words[:1] == ["check"]:
            valid.append(int(words[2]))
        elif words[:1] == ["P"]:
            points.append([float(x) for x in words[2:5]])
    return faces, valid, numpy.array(points)


def batch_run(session, tools, layout, faces_wanted, heel_to_rim):
    name = "four" if layout == 0 else "nine"
    folder = session.f(name)
    made = subprocess.run([tools["last_fixture_maker"], folder, "--prepared", "1" if heel_to_rim else "0",
                           "--scale", "2"], capture_output=True, text=True)
    check(made.returncode == 0, "the test last was made: " + made.stderr)
    last = os.path.join(folder, "last.wrl")
    tree = os.path.join(folder, "tree.qvm")
    shutil.copy(os.path.join(folder, "..", "listings", "HalfScaleTree.qvm"), tree)
    output = os.path.join(folder, "last.igs")
    job = os.path.join(folder, "job.txt")
    with open(job, "w", newline="") as f:
        f.write("TREEPATH=%s\r\nINPUTMODELPATH=%s\r\nOUTPUTMODELPATH=%s\r\nLASTID=L 7\r\n" % (tree, last, output))
    picture = session.f("iges_%s_nurbs.png" % name)
    session.run_script(["wait-activation", "wait 2000",
                        "skin-click btnSorvikNurbsConvert", "wait 500",
                        "set ComboBoxSorvikSkinNurbsExtractionMethod %d" % layout,
                        "click btnLastApply", "wait 1000",
                        "save-window-png " + picture,
                        "skin-click btnSorvikSave", "wait 500",
                        "skin-text " + session.f("iges_%s_skin.txt" % name),
                        "click btnSorvikSkinYes", "wait-terminate 120000"],
                       timeout=600, options=["--edition", "23", "-i", job])
    session.check_script_ran()
    check("Unable" not in session.output, "no failure shown: " + session.output[-400:])
    check(read(job).splitlines() == ["COMPLETED=YES"], "the batch file holds COMPLETED=YES alone (got %r)" % read(job))
    faces, valid, points = occt_check(tools["occt_iges"], output)
    check(faces == faces_wanted, "OCCT reads %d faces (got %d)" % (faces_wanted, faces))
    check(valid == [1] * faces_wanted, "every face is valid (got %r)" % valid)
    check(len(points) >= 10 * faces_wanted, "OCCT gave sample points (%d)" % len(points))
    if len(points):
        worst = max(distances(points, vrml_mesh(last)))
        check(worst < 0.4, "the surfaces lie on the opened model (worst %.3f)" % worst)
    session.keep_pictures("last_iges_export_", [os.path.basename(picture)])


def main():
    program = os.path.abspath(sys.argv[1])
    tools = {"last_fixture_maker": sys.argv[2], "scanning-tree-maker": sys.argv[3], "occt_iges": sys.argv[4]}
    work = tempfile.mkdtemp(prefix="wb_last_iges_export_e2e_")
    try:
        session = support.Session(program, work)
        # The listing apart from the tree: the maker keeps no file of the
        # tree's name and another extension beside it.
        sources, listings = os.path.join(work, "sources"), session.f("listings")
        os.makedirs(sources)
        lines = read(LISTING).splitlines()
        check(any(line.startswith("OScale") for line in lines), "the shipped listing has the scale")
        # The shipped tree with "Scale 1" halving the model.
        with open(os.path.join(sources, "HalfScaleTree.txt"), "w") as f:
            f.write("".join(line + ("\tset EditScaleFactor=0.5" if line.startswith("OScale") else "") + "\n"
                            for line in lines))
        made = subprocess.run([tools["scanning-tree-maker"], os.path.join(sources, "HalfScaleTree.txt"), listings],
                              capture_output=True, text=True, env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
        check(made.returncode == 0, "the half-scale tree was made: " + made.stderr)
        batch_run(session, tools, 0, 4, False)
        batch_run(session, tools, 1, 9, True)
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
