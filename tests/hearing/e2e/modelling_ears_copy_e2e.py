#!/usr/bin/python3
"""End to end: both ears side by side in the hearing-shell modelling edition.

"-s" opens two generated orders whose impressions are exact mirror images
of each other in X. The left ear is built to its fillet step, the right one
brought to the same step, and "Copy left ear modelling to the right ear"
pressed on the right document: the right fillet's cut plane must then be
the mirror image of the left one. Both ears are saved as pictures
(WB_SCREENSHOT_DIR keeps them).

Usage: modelling_ears_copy_e2e.py PATH/TO/workbench
"""

import math
import os
import re
import sys

sys.dont_write_bytecode = True
here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
sys.path.insert(0, os.path.join(here, "..", "..", "scanner", "e2e"))
import modelling_edition_e2e as edition  # noqa: E402
import scan_e2e_support as support  # noqa: E402

check = support.check
e2e = support.e2e
read = edition.read


def left_impression():
    """A bent, lopsided ellipsoid: no mirror plane of its own, so a copy that
    forgot the mirror could not pass for one."""
    facets = []
    for tri in e2e.sphere_facets(1.0, 24, 48):
        facets.append(tuple((9.0 * x + 3.0 + 0.025 * (14.0 * z) ** 2 + 1.5 * y, 7.0 * y, 14.0 * z) for x, y, z in tri))
    return facets


def mirrored(facets):
    """The facets mirrored in X, turned round so that they still face out."""
    return [tuple((-x, y, z) for x, y, z in reversed(tri)) for tri in facets]


def ear_line(ears, side):
    found = re.search(r"^%s .* step (\d+)(?: fillet ((?:\S+ ?){6}))?$" % side, ears, re.M)
    if found is None:
        return None, None
    plane = [float(v) for v in found.group(2).split()] if found.group(2) else None
    return int(found.group(1)), plane


def copy_fillet(session):
    left = edition.order_file(session, "L", "esLeft", "L_ModellingTree.qvm")
    right = edition.order_file(session, "R", "esRight", "R_ModellingTree.qvm")
    shape = left_impression()
    open(session.f("ear_L.stl"), "wb").write(e2e.binary_stl(shape))
    open(session.f("ear_R.stl"), "wb").write(e2e.binary_stl(mirrored(shape)))
    # The plane cut's three picks near the open end, mirrored for the right ear.
    rays = [(50, 0, -8, -1, 0, 0), (0, 50, -9, 0, -1, 0), (0, -50, -9, 0, 1, 0)]
    for name, sign in (("L", 1), ("R", -1)):
        open(session.f("rays_%s.txt" % name), "w").write(
            "".join("%g %g %g %g %g %g\n" % (sign * r[0], r[1], r[2], sign * r[3], r[4], r[5]) for r in rays))

    def to_fillet(name):
        return ["skin-click btnEKOffsetSurface", "wait-skin-step 2 120000", "wait 500",
                "plane-cut-balls " + session.f("rays_%s.txt" % name), "skin-click btnEKRemoveCracks",
                "wait-skin-step 3 120000", "wait 500", "skin-click btnEKFillet", "wait-skin-step 4 120000", "wait 1000"]

    session.run_script(["wait-activation", "wait 4000", "activate-ear left"] + to_fillet("L") +
                       ["save-window-png " + session.f("left_step4.png"), "activate-ear right"] + to_fillet("R") +
                       ["modelling-ears " + session.f("before.txt"), "button-state " + session.f("copy.txt") +
                        " BtnEKCopyToRight", "toolbar-click BtnEKCopyToRight", "wait 2000",
                        "modelling-ears " + session.f("after.txt"), "save-window-png " + session.f("right_copied.png"),
                        "toolbar-click BtnEKViewDouble", "wait 1000", "save-window-png " + session.f("both.png"),
                        "answer ignore", "answer ignore", "close-all", "quit"],
                       timeout=540, options=["--edition", "1", "-s", left, right])
    session.check_script_ran()
    check(read(session.f("copy.txt")).split()[1:2] == ["1"], "with both ears open the copy button is enabled")
    before = read(session.f("before.txt"))
    after = read(session.f("after.txt"))
    left_step, left_plane = ear_line(after, "left")
    right_step, right_plane = ear_line(after, "right")
    check(left_step == 4 and right_step == 4, "both ears are at the fillet step (%s, %s)" % (left_step, right_step))
    check(left_plane is not None and right_plane is not None, "both ears have a fillet")
    if left_plane is None or right_plane is None:
        return
    # Until the user places it, the left fillet may have no plane yet; then
    # the right one must stay without one too, which the checks below hold.
    check(ear_line(before, "left")[1] == left_plane, "the copy leaves the left ear alone")
    mirror = [-left_plane[0]] + left_plane[1:3] + [-left_plane[3]] + left_plane[4:6]
    point_gap = math.dist(mirror[:3], right_plane[:3])
    normal_gap = math.dist(mirror[3:], right_plane[3:])
    check(point_gap < 0.1, "the right plane's point mirrors the left one (off by %.4f mm)" % point_gap)
    check(normal_gap < 1e-3, "the right plane's normal mirrors the left one (off by %.5f)" % normal_gap)


def main():
    return edition.run("modelling_ears_copy_", [copy_fillet], ["left_step4.png", "right_copied.png", "both.png"])

if __name__ == "__main__":
    sys.exit(main())
