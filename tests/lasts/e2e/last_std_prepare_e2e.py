#!/usr/bin/python3
"""End to end: the prepare-standard edition (22) in the real program.

The test last (VRML, from the fixture tool) is the standard; the shipped
tree (a copy) and a batch file with TREEPATH, INPUTMODELPATH and
OUTPUTMODELPATH start "workbench --edition 22 -i FILE", which opens the
standard and goes on to the spline select (the view is zoomed to the whole
standard first). Of the view buttons only the front view is enabled. A middle-button drag in the view (real X input)
pans it and a right-button drag does not turn it: two points of the
standard are followed on the screen. One rectangle is drawn with two
clicks in the view (the curves inside it turn to the selection's blue);
the save step's Yes saves the standard (read back:
the scaled standard's facet count and bounds), writes the tree to
TREEPATH and COMPLETED=YES alone into the batch file, and the program ends
by itself. A second run answered No ends the program and leaves the batch
file byte for byte as it was, with nothing saved. The pictures of the view
before and after the rectangle are kept.

Usage: last_std_prepare_e2e.py workbench last_fixture_maker
"""

import os
import shutil
import subprocess
import sys
import time

import numpy

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from last_e2e_support import check, main, read, vrml_facet_count, vrml_points  # noqa: E402

# The main window has no view-normal button to disable.
TURNING_BUTTONS = ["btnRearView", "btnLeftView", "btnRightView", "btnTopView", "btnBottomView"]


def blue_pixels(path):
    """Pixels of the curves' selected (blue) colour in a picture."""
    from PIL import Image
    if not os.path.exists(path):
        return -1
    return sum(1 for r, g, b in Image.open(path).convert("RGB").getdata() if b > 200 and r < 60 and g < 60)


def wait_for(path, process, seconds=120):
    """True once Path exists; False when the program ended first."""
    end = time.time() + seconds
    while time.time() < end:
        if os.path.exists(path):
            time.sleep(0.2)
            return True
        if process.poll() is not None:
            return False
        time.sleep(0.1)
    return False


def xdotool(*arguments):
    subprocess.run(["xdotool"] + [str(a) for a in arguments], check=False)


def drag(button, start, end):
    xdotool("mousemove", int(start[0]), int(start[1]))
    time.sleep(0.2)
    xdotool("mousedown", button)
    for k in range(1, 11):
        xdotool("mousemove", int(start[0] + (end[0] - start[0]) * k / 10), int(start[1] + (end[1] - start[1]) * k / 10))
        time.sleep(0.05)
    xdotool("mouseup", button)
    time.sleep(0.3)


def one_run(session, answer, last, centre, half):
    """A batch run answered Yes or No; answers the batch file's bytes before."""
    f = session.f
    tree = f("tree-%s.qvm" % answer)
    shutil.copy(os.path.join(session.folder, "Trees", "LastStdPrepareTree.qvm"), tree)
    saved = f("standard-%s.wrl" % answer)
    job = f("job-%s.txt" % answer)
    with open(job, "w", newline="") as out:
        out.write("TREEPATH=%s\r\nINPUTMODELPATH=%s\r\nOUTPUTMODELPATH=%s\r\nLASTID=STD 7\r\n" % (tree, last, saved))
    before = open(job, "rb").read()
    tree_before = open(tree, "rb").read()
    a = " ".join("%.6f" % v for v in centre)
    b = " ".join("%.6f" % v for v in centre + numpy.array([half[0] * 0.8, half[1] * 0.8, 0]))
    # The batch start leaves the view zoomed in on the standard; zoom-all
    # shows it whole, as the user's zoom button does.
    lines = ["wait-activation", "wait 2000", "zoom-all", "wait 800", "skin-text " + f("skin-%s.txt" % answer)]
    lines += ["button-state %s %s" % (f("%s-%s.txt" % (name, answer)), name) for name in ["btnFrontView"] + TURNING_BUTTONS]
    for stage in ("start", "panned", "turned"):
        lines += ["view-point %s %s" % (f("point0-%s-%s.txt" % (answer, stage)), a),
                  "view-point %s %s" % (f("point1-%s-%s.txt" % (answer, stage)), b),
                  "save-view-png " + f("view-%s-%s.png" % (answer, stage)),
                  "view-rect " + f("view-rect-%s-%s.txt" % (answer, stage)),
                  "wait-file " + f("go-%s-%s" % (answer, stage))]
    lines += ["wait 500", "save-view-png " + f("view-%s.png" % answer),
              "skin-click btnSorvikSave", "wait 1000",
              "click btnSorvikSkin%s" % ("Yes" if answer == "yes" else "No"), "wait-terminate 120000"]

    def drive(process):
        for stage in ("start", "panned", "turned"):
            rect_file = f("view-rect-%s-%s.txt" % (answer, stage))
            if not check(wait_for(rect_file, process), "the script showed the view (%s)" % stage):
                return
            left, top, width, height = [int(v) for v in read(rect_file).split()]
            middle = (left + width // 2, top + height // 2)
            if stage == "start":
                drag(2, middle, (middle[0] + 60, middle[1] + 40))
            elif stage == "panned":
                drag(3, middle, (middle[0] + 120, middle[1] - 30))
            else:
                # The rectangle: one corner clicked, then the other.
                for x, y in ((middle[0] - width // 8, middle[1] - height // 8),
                             (middle[0] + width // 8, middle[1] + height // 8)):
                    xdotool("mousemove", x, y)
                    time.sleep(0.3)
                    xdotool("click", 1)
                    time.sleep(0.5)
            open(f("go-%s-%s" % (answer, stage)), "w").close()

    session.run_script(lines, timeout=600, options=["--edition", "22", "-i", job], drive=drive)
    session.check_script_ran()
    check("Incompatible" not in session.output, "the shipped tree binds every item")
    check("Unable" not in session.output, "no failure shown: " + session.output[-600:])
    states = {name: read(f("%s-%s.txt" % (name, answer))).split() for name in ["btnFrontView"] + TURNING_BUTTONS}
    check(states["btnFrontView"][1:2] == ["1"], "the front view is enabled (%r)" % states["btnFrontView"])
    for name in TURNING_BUTTONS:
        check(states[name][1:2] == ["0"], "%s is disabled (%r)" % (name, states[name]))

    def points(stage):
        return [numpy.array([float(v) for v in read(f("point%d-%s-%s.txt" % (k, answer, stage))).split()])
                for k in (0, 1)]

    start, panned, turned = points("start"), points("panned"), points("turned")
    check(all(len(p) == 2 for p in start + panned + turned), "the followed points were read")
    if all(len(p) == 2 for p in start + panned + turned):
        shift = panned[0] - start[0]
        check(numpy.linalg.norm(shift) > 20, "the middle drag panned the view (moved %r)" % shift)
        span_before, span_panned, span_turned = start[1] - start[0], panned[1] - panned[0], turned[1] - turned[0]
        check(numpy.abs(span_panned - span_before).max() <= 3,
              "panning keeps the standard's shape on the screen (%r, %r)" % (span_before, span_panned))
        check(numpy.abs(span_turned - span_panned).max() <= 1 and numpy.abs(turned[0] - panned[0]).max() <= 1,
              "the right drag does not turn the view (%r, %r)" % (panned, turned))
    before_rectangle, after_rectangle = blue_pixels(f("view-%s-turned.png" % answer)), blue_pixels(f("view-%s.png" % answer))
    check(after_rectangle > before_rectangle + 50,
          "the rectangle selected the curves inside it (blue pixels %d, then %d)" % (before_rectangle, after_rectangle))
    return job, before, tree, tree_before, saved


def run(session):
    last = session.f("last.wrl")
    standard = vrml_points(last)
    low, high = standard.min(axis=0), standard.max(axis=0)
    centre, half = (low + high) / 2, (high - low) / 2

    job, _, tree, tree_before, saved = one_run(session, "yes", last, centre, half)
    check(read(job).splitlines() == ["COMPLETED=YES"], "the batch file holds COMPLETED=YES alone (got %r)" % read(job))
    check(os.path.exists(tree) and open(tree, "rb").read() != tree_before, "the tree was written to TREEPATH")
    check(os.path.exists(saved), "the standard was saved to OUTPUTMODELPATH")
    if os.path.exists(saved):
        out = vrml_points(saved)
        check(vrml_facet_count(saved) == vrml_facet_count(last),
              "the saved standard has the standard's facets (%d, %d)" % (vrml_facet_count(saved), vrml_facet_count(last)))
        factor = (out.max(axis=0) - out.min(axis=0)) / (high - low)
        check(numpy.abs(factor - factor[0]).max() < 1e-3, "the standard is scaled alike along each axis (%r)" % factor)

    job, before, tree, tree_before, saved = one_run(session, "no", last, centre, half)
    check(open(job, "rb").read() == before, "No leaves the batch file byte for byte")
    check(open(tree, "rb").read() == tree_before, "No leaves the tree as it was")
    check(not os.path.exists(saved), "No saves nothing")
    session.keep_pictures("last_std_prepare_", ["view-yes-start.png", "view-yes.png"])


if __name__ == "__main__":
    sys.exit(main("wb_last_std_prepare_e2e_", run))
