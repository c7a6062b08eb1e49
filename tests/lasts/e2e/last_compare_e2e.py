#!/usr/bin/python3
"""End to end: the last-compare edition (12) in the real program.

The test last (VRML, from the fixture tool) is the reference; a copy moved
by a known rigid motion (2 degrees about the vertical, 1 mm along the
length) is the last to compare. The shipped tree (a copy) and a batch file
with TREEPATH, INPUTMODELPATH2, INPUTMODELPATH and WORDDOCUMENTPATH start
"workbench --edition 12 -i FILE", which reads both lasts and opens the
manual alignment. The script closes it with OK, selects the whole last,
runs the automatic alignment from its panel, goes to the 2-D profile and
the difference map, adds a 3-D capture and a text written in the editor
to the report with the toolbar buttons and leaves through Exit with OK. The aligned last lies on the
reference within 0.05 mm and the motion is undone within 0.1 degrees
(numpy), the difference map measures little (its mean and RMS), the batch
file holds COMPLETED=YES alone, and the Word report at
WORDDOCUMENTPATH converts to PDF with LibreOffice headless. The pictures of
the profile step, the difference map and the report's first page are kept.

One run of the registration's passes stops about 0.1 mm short on this
smooth, long last; each Apply of the compact panel goes on from where the
last one stopped, and four reach the fit.

Usage: last_compare_e2e.py workbench last_fixture_maker
"""

import math
import os
import re
import shutil
import subprocess
import sys

import numpy

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from last_e2e_support import check, main, read, vrml_points  # noqa: E402

ANGLE = 2.0
SHIFT = numpy.array([1.0, 0.0, 0.0])


def motion():
    """(R, t) of the known motion: 2 degrees about the vertical (y), then
    1 mm along x."""
    a = math.radians(ANGLE)
    r = numpy.array([[math.cos(a), 0, math.sin(a)], [0, 1, 0], [-math.sin(a), 0, math.cos(a)]])
    return r, SHIFT


def moved_copy(source, target):
    """Source with every point block of the file moved by the known motion."""
    r, t = motion()
    text = read(source)

    def move(block):
        values = numpy.array([float(x) for x in block.group(2).replace(",", " ").split()]).reshape(-1, 3)
        moved = values @ r.T + t
        return block.group(1) + ",\n".join("%.7f %.7f %.7f" % tuple(p) for p in moved) + block.group(3)

    open(target, "w").write(re.sub(r"(point\s*\[)([^\]]*)(\])", move, text))


def rigid_fit(before, after):
    """(R, t) of the rigid motion after = R before + t, least squares."""
    ca, cb = before.mean(axis=0), after.mean(axis=0)
    u, _, vt = numpy.linalg.svd((before - ca).T @ (after - cb))
    d = numpy.sign(numpy.linalg.det(vt.T @ u.T))
    r = vt.T @ numpy.diag([1, 1, d]) @ u.T
    return r, cb - r @ ca


def run(session):
    f = session.f
    reference = f("last.wrl")
    model = f("moved.wrl")
    moved_copy(reference, model)
    tree = f("tree.qvm")
    shutil.copy(os.path.join(session.folder, "Trees", "LastCompareTree.qvm"), tree)
    report = f("report.docx")
    job = f("job.txt")
    with open(job, "w", newline="") as out:
        out.write("TREEPATH=%s\r\nINPUTMODELPATH2=%s\r\nINPUTMODELPATH=%s\r\nWORDDOCUMENTPATH=%s\r\n"
                  % (tree, reference, model, report))
    session.run_script(["wait-activation", "wait 2000", "zoom-all", "wait 500",
                        "skin-text " + f("skin.txt"),
                        "ok", "wait 300",
                        "skin-click btnSorvikSelection", "wait 500",
                        "toolbar-click BtnOSelectionSelectAll", "wait 300",
                        "skin-click btnSorvikRegister", "wait 500",
                        "set TrackBarSorvikSkinCompareIterations 100",
                        # Each Apply goes on from where the last one stopped;
                        # the slider's change enables it again.
                        ] + sum((["set TrackBarSorvikSkinCompareIterations %d" % n, "click BtnSorvikSkinCompareApply",
                                  "wait 1000"] for n in (99, 100, 99, 100)), []) + [
                        "tree-model-save %s Compared" % f("aligned.wrl"),
                        "skin-click btnSorvik2DSlice", "wait 1000",
                        "save-view-png " + f("profile.png"),
                        "skin-click btnSorvikDifferenceMap", "wait 500",
                        "apply", "wait 1000",
                        "control-state %s EditMean" % f("mean.txt"),
                        "control-state %s EditRMS" % f("rms.txt"),
                        "save-view-png " + f("difference.png"),
                        "skin-click btnSorvikGenerateReport", "wait 500",
                        "skin-click btnReport3DCapture", "wait 500",
                        # The text button opens the editor on the new item.
                        "dialog-answer %s RichEdit=Heel%%20fits%%20the%%20reference click BtnOK" % f("editor.png"),
                        "skin-click btnReportText", "wait 500",
                        "answer ok",
                        "skin-click btnSorvikExit", "wait-terminate 120000"],
                       timeout=600, options=["--edition", "12", "-i", job])
    session.check_script_ran()
    check("Incompatible" not in session.output, "the shipped tree binds every item")
    check("Unable" not in session.output, "no failure shown: " + session.output[-600:])
    check(read(job).splitlines() == ["COMPLETED=YES"], "the batch file holds COMPLETED=YES alone (got %r)" % read(job))

    if check(os.path.exists(f("aligned.wrl")), "the aligned last was written"):
        before, after, target = vrml_points(model), vrml_points(f("aligned.wrl")), vrml_points(reference)
        check(after.shape == target.shape, "the aligned last has the reference's points")
        if after.shape == target.shape:
            worst = numpy.linalg.norm(after - target, axis=1).max()
            check(worst < 0.05, "every point of the aligned last lies within 0.05 mm of the reference's (%.4f)" % worst)
            r, _ = rigid_fit(before, after)
            angle = math.degrees(math.acos(max(-1.0, min(1.0, (numpy.trace(r) - 1) / 2))))
            check(abs(angle - ANGLE) < 0.1, "the alignment turned the last back by 2 degrees within 0.1 (%.4f)" % angle)
    # The map's largest value is not shown ("Max difference" is the colour
    # scale's end); the worst point above bounds it, and the map's own mean
    # and RMS must agree.
    for name in ("mean", "rms"):
        lines = read(f(name + ".txt")).splitlines()
        value = float(lines[1]) if len(lines) > 1 else float("nan")
        check(abs(value) < 0.05, "the difference map's %s is below 0.05 mm (%r)" % (name, lines))

    check('dialog "Text" answered' in session.output, "the text button opened the editor")
    if check(os.path.exists(report), "the report was written to WORDDOCUMENTPATH"):
        import docx  # Debian's python3-docx

        document = docx.Document(report)
        texts = [p.text for p in document.paragraphs]
        check("Heel fits the reference" in texts, "the report holds the text written in the editor (%r)" % texts)
        check(len(document.inline_shapes) == 1, "the report holds the 3-D capture (%d pictures)"
              % len(document.inline_shapes))
        converted = subprocess.run(["soffice", "--headless", "-env:UserInstallation=file://" + f("office"),
                                    "--convert-to", "pdf", "--outdir", session.files, report],
                                   capture_output=True, text=True, timeout=300)
        pdf = f("report.pdf")
        if check(os.path.exists(pdf), "LibreOffice converts the report: " + converted.stderr[-300:]):
            subprocess.run(["pdftoppm", "-png", "-r", "50", "-f", "1", "-l", "1", pdf, f("report-page")], check=False)
            pages = [n for n in os.listdir(session.files) if n.startswith("report-page") and n.endswith(".png")]
            if check(len(pages) == 1, "the report's first page was drawn"):
                shutil.copy(f(pages[0]), f("report-page.png"))
    session.keep_pictures("last_compare_", ["profile.png", "difference.png", "editor.png", "report-page.png"])


if __name__ == "__main__":
    sys.exit(main("wb_last_compare_e2e_", run))
