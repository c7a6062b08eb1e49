#!/usr/bin/python3
"""End to end: both ears side by side in the hearing-shell modelling edition.

"-s" opens two generated orders whose impressions are exact mirror images
of each other in X. The left ear is built to its fillet step, its plane put
with the fillet editor's slider, the right one brought to the same step,
and "Copy left ear modelling to the right ear" pressed on the right
document: the right fillet's plane must then be the left one carried
across, mirrored, through the two impressions' template transforms, and
so nearly its mirror image (the program's own registrations of the two
ears are close to, not exactly, mirror images of each other).
For each ear, steps 2 to 4 must build their models on the
impression (the cut shell open only along the cut) and the view draw each.
The two ears' windows are then tiled side by side and saved as pictures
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
    """An ear about 20 x 28 mm: a canal that narrows and bends off a rounder
    concha along +Y, leaning in X and Z, so that it has no mirror plane of
    its own and a copy that forgot the mirror could not pass for one."""
    facets = []
    for tri in e2e.sphere_facets(1.0, 48, 96):
        corners = []
        for x, y, z in tri:
            t = (y + 1) / 2
            r = 9.0 * (1 - 0.55 * t ** 1.5)
            corners.append((r * x * (1 + 0.15 * math.cos(3 * math.pi * t)) + 6.0 * t * t, 14.0 * y,
                            r * z * 0.8 + 2.0 * t * t))
        facets.append(tuple(corners))
    return facets


def mirrored(facets):
    """The facets mirrored in X, turned round so that they still face out."""
    return [tuple((-x, y, z) for x, y, z in reversed(tri)) for tri in facets]


def ear_line(ears, side):
    """(step, fillet plane, template transform rows) of an ear's line."""
    found = re.search(r"^%s .* template ((?:\S+ ){16})step (\d+)(?: fillet ((?:\S+ ?){6}))?$" % side, ears, re.M)
    if found is None:
        return None, None, None
    values = [float(v) for v in found.group(1).split()]
    plane = [float(v) for v in found.group(3).split()] if found.group(3) else None
    return int(found.group(2)), plane, [values[4 * r:4 * r + 4] for r in range(4)]


def product(a, b):
    return [[sum(a[i][k] * b[k][j] for k in range(4)) for j in range(4)] for i in range(4)]


def inverse(m):
    """The inverse of a 4 x 4 matrix, by elimination with row swaps."""
    rows = [list(m[i]) + [1.0 if i == j else 0.0 for j in range(4)] for i in range(4)]
    for c in range(4):
        pivot = max(range(c, 4), key=lambda r: abs(rows[r][c]))
        rows[c], rows[pivot] = rows[pivot], rows[c]
        rows[c] = [v / rows[c][c] for v in rows[c]]
        for r in range(4):
            if r != c:
                rows[r] = [v - rows[r][c] * w for v, w in zip(rows[r], rows[c])]
    return [row[4:] for row in rows]


def carried(k, plane):
    """The plane (point, unit normal) mapped by K."""
    point = [sum(k[i][j] * v for j, v in enumerate(plane[:3] + [1.0])) for i in range(3)]
    normal = [sum(k[i][j] * plane[3 + j] for j in range(3)) for i in range(3)]
    length = math.hypot(*normal)
    return point, [v / length for v in normal]


def copy_fillet(session):
    left = edition.order_file(session, "L", "esLeft", "L_ModellingTree.qvm")
    right = edition.order_file(session, "R", "esRight", "R_ModellingTree.qvm")
    shape = left_impression()
    open(session.f("ear_L.stl"), "wb").write(e2e.binary_stl(shape))
    open(session.f("ear_R.stl"), "wb").write(e2e.binary_stl(mirrored(shape)))
    # The plane cut's three picks round the concha, a third of the way up,
    # mirrored for the right ear. The picks' turn decides which side the cut
    # keeps, and a mirror reverses it: the right ear takes its last two
    # picks the other way round.
    rays = [(30, -5, 0, -1, 0, 0), (-30, -5, 0, 1, 0, 0), (0, -5, 30, 0, 0, -1)]
    for name, sign, order in (("L", 1, (0, 2, 1)), ("R", -1, (0, 1, 2))):
        open(session.f("rays_%s.txt" % name), "w").write("".join(
            "%g %g %g %g %g %g\n" % (sign * r[0], r[1], r[2], sign * r[3], r[4], r[5]) for r in (rays[i] for i in order)))

    def to_fillet(name):
        def dump(step):
            return ["tree-models " + session.f("models_%s%d.txt" % (name, step)),
                    "tree-shown " + session.f("shown_%s%d.txt" % (name, step))]
        return (["skin-click btnEKOffsetSurface", "wait-skin-step 2 120000", "wait 500"] + dump(2) +
                ["plane-cut-balls " + session.f("rays_%s.txt" % name), "skin-click btnEKRemoveCracks",
                 "wait-skin-step 3 120000", "wait 500"] + dump(3) +
                ["tree-model-save %s Model 3" % session.f("cut_%s.stl" % name), "skin-click btnEKFillet",
                 "wait-skin-step 4 120000", "wait 1000"] + dump(4))

    # The left fillet's plane put on the canal's centre line with the
    # editor's slider (5.5 mm along it), as the user does, and applied.
    place_left_fillet = ["set TntTrackBar1 1000", "wait 500", "apply", "wait 4000",
                         "tree-models " + session.f("models_L_filleted.txt")]
    session.run_script(["wait-activation", "wait 4000", "activate-ear left"] + to_fillet("L") + place_left_fillet +
                       ["save-window-png " + session.f("left_step4.png"), "activate-ear right"] + to_fillet("R") +
                       ["modelling-ears " + session.f("before.txt"), "button-state " + session.f("copy.txt") +
                        " BtnEKCopyToRight", "toolbar-click BtnEKCopyToRight", "wait 2000",
                        "modelling-ears " + session.f("after.txt"), "save-window-png " + session.f("right_copied.png"),
                        "toolbar-click BtnEKViewDouble", "wait 1000", "tile-documents", "activate-ear left",
                        "zoom-all", "activate-ear right", "zoom-all", "wait 1000",
                        "save-window-png " + session.f("both.png"), "answer ignore", "answer ignore", "close-all",
                        "quit"],
                       timeout=540, options=["--edition", "1", "-s", left, right])
    session.check_script_ran()
    for name in ("L", "R"):
        ear_steps(session, name)
    check(read(session.f("copy.txt")).split()[1:2] == ["1"], "with both ears open the copy button is enabled")
    before = read(session.f("before.txt"))
    after = read(session.f("after.txt"))
    left_step, left_plane, left_template = ear_line(after, "left")
    right_step, right_plane, right_template = ear_line(after, "right")
    check(left_step == 4 and right_step == 4, "both ears are at the fillet step (%s, %s)" % (left_step, right_step))
    check(left_plane is not None and right_plane is not None, "both ears have a fillet")
    if left_plane is None or right_plane is None:
        return
    check(abs(math.hypot(*left_plane[3:]) - 1) < 1e-3, "the left fillet has a plane (normal %s)" % left_plane[3:])
    filleted = edition.tree_models(read(session.f("models_L_filleted.txt")))
    check(0 < filleted.get("Step Vent 1 input", 0) != filleted.get("Model 3"),
          "the left fillet rounds the canal's tip (%s facets)" % filleted.get("Step Vent 1 input"))
    check(ear_line(before, "left")[1] == left_plane, "the copy leaves the left ear alone")
    # The copy carries the plane from the left impression's template frame,
    # mirrored, into the right one's: K = inverse(T right) x MirrorX x T left,
    # and puts it through the centre of the right canal's section there.
    mirror_x = [[-1, 0, 0, 0], [0, 1, 0, 0], [0, 0, 1, 0], [0, 0, 0, 1]]
    k = product(product(inverse(right_template), mirror_x), left_template)
    point, normal = carried(k, left_plane)
    normal_gap = math.dist(normal, right_plane[3:])
    off_plane = abs(sum((right_plane[i] - point[i]) * normal[i] for i in range(3)))
    check(normal_gap < 1e-3, "the right plane's normal is the left one carried across (off by %.5f)" % normal_gap)
    check(off_plane < 0.1, "the right plane lies in the left one carried across (off by %.4f mm)" % off_plane)
    # The two registrations onto the template are close to, not exactly,
    # mirror images of each other, and so are the planes.
    mirror = [-left_plane[0]] + left_plane[1:3] + [-left_plane[3]] + left_plane[4:6]
    point_gap = math.dist(mirror[:3], right_plane[:3])
    turn_gap = math.dist(mirror[3:], right_plane[3:])
    check(point_gap < 1.0 and turn_gap < 0.1,
          "the right plane nearly mirrors the left one (off by %.3f mm and %.4f)" % (point_gap, turn_gap))
    # The right fillet's point is inside the right ear's cut shell.
    cut = [tuple(v) for v in edition.stl_points(session.f("cut_R.stl"))]
    low = [min(p[i] for p in cut) for i in range(3)]
    high = [max(p[i] for p in cut) for i in range(3)]
    check(all(low[i] < right_plane[i] < high[i] for i in range(3)), "the right fillet's point is on the right ear")


def ear_steps(session, name):
    """Steps 2 to 4 of one ear built models and the view drew each."""
    at = {step: edition.tree_models(read(session.f("models_%s%d.txt" % (name, step)))) for step in (2, 3, 4)}
    shown = {step: edition.drawn(read(session.f("shown_%s%d.txt" % (name, step)))) for step in (2, 3, 4)}
    impression = at[2].get("Model 1", 0)
    check(impression > 1000, "%s: the order's impression is loaded (%d facets)" % (name, impression))
    for step, node in ((2, "Model 2"), (3, "Model 3"), (4, "Step Vent 1 input")):
        check(node in shown[step], "%s: the view draws %s at step %d" % (name, node, step))
    # The cut and offset keep the ear past the plane, laid anew at about the
    # impression's spacing: far more than a few facets, one surface open
    # along the cut.
    for node in ("Model 2", "Model 3"):
        facets = at[3].get(node, 0)
        check(impression // 4 < facets < 4 * impression, "%s: %s holds the cut ear (%d facets)" % (name, node, facets))
    check(at[4].get("Step Vent 1 input", 0) > impression // 10, "%s: the fillet step's model is built" % name)
    facets, rims = edition.open_rims(session.f("cut_%s.stl" % name))
    check(facets == at[3].get("Model 3") and rims == 1,
          "%s: the cut shell is whole, open only along the cut (%d facets, %d rims)" % (name, facets, rims))


def main():
    return edition.run("modelling_ears_copy_", [copy_fillet], ["left_step4.png", "right_copied.png", "both.png"])

if __name__ == "__main__":
    sys.exit(main())
