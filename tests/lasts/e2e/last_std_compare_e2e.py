#!/usr/bin/python3
"""End to end: the compare-with-standard edition (21) in the real program.

The test last (VRML with its named curves, from the fixture tool), two
standards (the last's heel-plane profile, each moved away by a placement of
its own, from the standards tool), the shipped tree (a copy) and a batch
file with TREEPATH, INPUTMODELPATH2, MODELARRAY0, MODELARRAY1, SHOESIZE and
WORDDOCUMENTPATH: "workbench --edition 21 -i FILE" opens the last and both
standards at the start and goes to the first alignment, where the 2-D window
and the moved-aside last are read back against the laid-out view. The script
presses "Auto place" there, adds the 2-D window to the report, goes to the second
alignment and presses "Auto place" again, adds a 3-D capture, opens the
report and leaves through the exit question with OK. Each placed profile
lies on the last's surface (numpy, point to triangle), the report holds both
pictures (python3-docx) and LibreOffice converts it to a PDF whose pages are
kept as pictures, the tree is written back to TREEPATH and the batch file
holds COMPLETED=YES alone.

Usage: last_std_compare_e2e.py workbench last_fixture_maker std_compare_standards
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
from last_e2e_support import vrml_mesh  # noqa: E402

check = support.check
e2e = support.e2e


def read(path):
    return open(path, encoding="utf-8", errors="replace").read() if os.path.exists(path) else ""


def output_points(path):
    """The control points of an "output-splines" file."""
    points = []
    for line in read(path).splitlines():
        words = line.split()
        if len(words) == 3 and "\t" not in line:
            points.append([float(w) for w in words])
    return numpy.array(points).reshape(-1, 3)


def surface_distances(points, p, faces):
    """The distance of each point to the nearest triangle."""
    a, b, c = p[faces[:, 0]], p[faces[:, 1]], p[faces[:, 2]]
    result = []
    for q in points:
        # Near triangles only: those with a corner within 3 units.
        near = numpy.min(numpy.stack([numpy.linalg.norm(v - q, axis=1) for v in (a, b, c)]), axis=0) < 3
        best = 1e9
        for ta, tb, tc in zip(a[near], b[near], c[near]):
            best = min(best, point_triangle(q, ta, tb, tc))
        result.append(best)
    return numpy.array(result)


def point_triangle(q, a, b, c):
    ab, ac, aq = b - a, c - a, q - a
    n = numpy.cross(ab, ac)
    area = numpy.dot(n, n)
    if area > 1e-18:
        # Inside the triangle: the distance to its plane.
        w = q - numpy.dot(aq, n) / area * n
        u = numpy.dot(numpy.cross(b - w, c - w), n) / area
        v = numpy.dot(numpy.cross(c - w, a - w), n) / area
        if u >= 0 and v >= 0 and u + v <= 1:
            return abs(numpy.dot(aq, n)) / numpy.sqrt(area)
    best = 1e9
    for s, e in ((a, b), (b, c), (c, a)):
        d = e - s
        t = numpy.clip(numpy.dot(q - s, d) / max(numpy.dot(d, d), 1e-18), 0, 1)
        best = min(best, numpy.linalg.norm(q - (s + t * d)))
    return best


def main():
    program = os.path.abspath(sys.argv[1])
    fixture_maker, standards_maker = sys.argv[2], sys.argv[3]
    work = tempfile.mkdtemp(prefix="wb_last_std_compare_e2e_")
    try:
        session = support.Session(program, work)
        made = subprocess.run([fixture_maker, session.files], capture_output=True, text=True)
        check(made.returncode == 0, "the test last was made: " + made.stderr)
        made = subprocess.run([standards_maker, session.files], capture_output=True, text=True)
        check(made.returncode == 0, "the standards were made: " + made.stderr)
        last = session.f("last.wrl")
        tree = session.f("tree.qvm")
        shutil.copy(os.path.join(session.folder, "Trees", "LastStdCompareTree.qvm"), tree)
        shipped = open(tree, "rb").read()
        report = session.f("report.docx")
        job = session.f("job.txt")
        with open(job, "w", newline="") as f:
            f.write("TREEPATH=%s\r\nINPUTMODELPATH2=%s\r\nMODELARRAY0=%s\r\nMODELARRAY1=%s\r\nSHOESIZE=37\r\n"
                    "WORDDOCUMENTPATH=%s\r\nLASTID=S 21\r\n"
                    % (tree, last, session.f("standard0.wrl"), session.f("standard1.wrl"), report))
        # The batch start opens the first alignment at once: the 2-D window
        # and the moved 3-D view there are read back before anything else.
        p, faces = vrml_mesh(last)
        lo, hi = p.min(axis=0), p.max(axis=0)
        mid = (lo + hi) / 2
        ends = {"middle": mid, "heel end": [lo[0], mid[1], mid[2]], "toe end": [hi[0], mid[1], mid[2]]}
        probes = ["view-point %s %r %r %r" % (session.f("at_%d.txt" % k), q[0], q[1], q[2])
                  for k, q in enumerate(ends.values())]
        session.run_script(["wait-activation", "wait 2000", "window-2d-rect " + session.f("window2d.txt"),
                            "view-rect " + session.f("view.txt")] + probes +
                           ["save-window-png " + session.f("first.png"), "skin-text " + session.f("skin.txt"),
                            "click btnSorvikSkinAutoplace", "wait 1500",
                            "output-splines " + session.f("placed0.txt"),
                            "save-window-png " + session.f("align0.png"),
                            "skin-click btnSorvikInsertScreenshot 1", "wait 300",
                            "skin-click btnSorvikStandardAlignment 1", "wait 500",
                            "click btnSorvikSkinAutoplace", "wait 1500",
                            "output-splines " + session.f("placed1.txt"),
                            "save-window-png " + session.f("align1.png"),
                            "save-form-png " + session.f("form.png"),
                            "skin-click btnSorvikInsertScreenshot 0", "wait 300",
                            "skin-click btnSorvikGenerateReport", "wait 500",
                            "save-window-png " + session.f("report.png"),
                            "answer ok", "skin-click btnSorvikExit", "wait-terminate 120000"],
                           timeout=600, options=["--edition", "21", "-i", job])
        session.check_script_ran()
        check("Unable" not in session.output, "no failure shown: " + session.output[-600:])
        check("Incompatible" not in session.output, "the shipped tree binds every item")
        check_first_alignment(session, list(ends))
        skin = read(session.f("skin.txt"))
        for name in ("btnSorvikOpenModel", "btnSorvikOpenStandard"):
            check(re.search(r"^button %s visible=0" % name, skin, re.M) is not None,
                  "%s is hidden in a batch run" % name)
        check(len(re.findall(r"^button btnSorvikStandardAlignment ", skin, re.M)) == 2, "two alignment steps")
        check(read(job).splitlines() == ["COMPLETED=YES"], "the batch file holds COMPLETED=YES alone (got %r)" % read(job))
        check(os.path.exists(tree) and open(tree, "rb").read() != shipped, "the tree was written back to TREEPATH")

        for k in (0, 1):
            placed = output_points(session.f("placed%d.txt" % k))
            if not check(len(placed) > 20, "standard %d's placed profile was written (%d points)" % (k, len(placed))):
                continue
            d = surface_distances(placed[:: max(1, len(placed) // 60)], p, faces)
            check(numpy.percentile(d, 95) < 0.05 and d.max() < 0.2,
                  "standard %d's profile lies on the last after Auto place (95 %% %.4f, max %.4f)"
                  % (k, numpy.percentile(d, 95), d.max()))
        check_report(session, report, work)
        session.keep_pictures("last_std_compare_", ["first.png", "align0.png", "align1.png", "form.png", "report.png"] +
                              sorted(n for n in os.listdir(session.files) if n.startswith("page-")))
    finally:
        if not e2e.FAILURES:
            shutil.rmtree(work, ignore_errors=True)
        else:
            print("kept for inspection: " + work)
    if e2e.FAILURES:
        print("%d check(s) failed" % len(e2e.FAILURES))
        return 1
    return 0


def numbers(path):
    return [int(w) for w in read(path).split()]


def check_first_alignment(session, names):
    """The first alignment of a batch start sees the laid-out view: the 2-D
    window at 3/4 of its width and half its height in its lower right corner,
    and the last moved aside whole, its middle at (W/4, H/5) from the top left."""
    view, window = numbers(session.f("view.txt")), numbers(session.f("window2d.txt"))
    if not check(len(view) == 4 and len(window) == 4, "the view and the 2-D window were read back"):
        return
    x, y, w, h = view
    check(w > 600 and h > 400, "the 3-D view has its laid-out size at the first alignment (%d x %d)" % (w, h))
    check(abs(window[2] - w * 3 // 4) <= 1 and abs(window[3] - h // 2) <= 1,
          "the 2-D window is 3/4 of the view wide and half as high (%r in %d x %d)" % (window, w, h))
    check(window[0] >= 0 and window[1] >= 0 and window[0] + window[2] <= w and window[1] + window[3] <= h
          and window[0] + window[2] >= w - 2 and window[1] + window[3] >= h - 1,
          "the 2-D window sits in the view's lower right corner (%r)" % window)
    for k, name in enumerate(names):
        at = numbers(session.f("at_%d.txt" % k))
        if not check(len(at) == 2, "the last's %s was read back" % name):
            continue
        check(x <= at[0] < x + w and y <= at[1] < y + window[1],
              "the last's %s shows in the view above the 2-D window (%r in %r)" % (name, at, view))
        if name == "middle":
            check(abs(at[0] - (x + w / 4)) <= 3 and abs(at[1] - (y + h / 5)) <= 3,
                  "the last's middle is moved to a quarter of the view's width (%r in %r)" % (at, view))


def check_report(session, report, work):
    if not check(os.path.exists(report), "the report was written to WORDDOCUMENTPATH"):
        return
    import docx  # Debian's python3-docx

    document = docx.Document(report)
    check(len(document.inline_shapes) == 2, "the report holds the 2-D and the 3-D capture (%d pictures)"
          % len(document.inline_shapes))
    subprocess.run(["soffice", "-env:UserInstallation=file://" + os.path.join(work, "office"), "--headless",
                    "--convert-to", "pdf", "--outdir", session.files, report],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=180, check=False)
    pdf = os.path.splitext(report)[0] + ".pdf"
    if check(os.path.exists(pdf), "LibreOffice converted the report"):
        subprocess.run(["pdftoppm", "-r", "50", "-png", pdf, os.path.join(session.files, "page")], check=False)
        pages = [n for n in os.listdir(session.files) if n.startswith("page-")]
        check(len(pages) >= 1, "the report's pages were drawn (%d)" % len(pages))


if __name__ == "__main__":
    sys.exit(main())
