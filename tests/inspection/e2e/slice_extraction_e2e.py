#!/usr/bin/python3
"""End to end: a 2-D slice extraction in the real program (edition 0),
driven by its test-only command script.

A bowl (half a ball, open towards the viewer) is opened as the input and a
copy moved 0.3 mm along x as a second source; a 2D slice extraction is
inserted and the copy's model node linked as its reference. A first start
only reads where the bowl shows in the view (the form pans the view when it
opens); a second start clicks three points inside it: the view shows the
translucent disc across the bowl and, at its bottom right, the 2-D window
with both sections. Two clicks in the window then set the two
measuring points, whose markers and "mm" label appear there.

Usage: slice_extraction_e2e.py PATH/TO/workbench
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "app", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "editing", "e2e"))
from editing_features_e2e import start  # noqa: E402
from workbench_e2e import binary_stl, check, keep_shots, program_copy, read_png, run_in_work, sphere_facets  # noqa: E402

RADIUS = 10.0
SHIFT = 0.3


def main():
    program = os.path.abspath(sys.argv[1])
    return run_in_work("wb_slice_extraction_e2e_", lambda work: run(program, work))


def numbers(path):
    return [int(w) for w in open(path).read().split()]


def run(program, work):
    executable, environment, f = program_copy(program, work)
    # A bowl: the ball's half below z = 0, open towards the viewer (who
    # looks down z), so the disc inside it shows; its inside is wound
    # towards the viewer, so that the view draws it.
    ball = [(a, c, b) for a, b, c in sphere_facets(RADIUS, 48, 96) if max(p[2] for p in (a, b, c)) <= 1e-9]
    open(f("input.stl"), "wb").write(binary_stl(ball))
    moved = [tuple((x + SHIFT, y, z) for x, y, z in facet) for facet in ball]
    open(f("reference.stl"), "wb").write(binary_stl(moved))
    opening = ["open " + f("input.stl"), "wait-view", "wait-splash", "open-source " + f("reference.stl"),
               "wait 300", "zoom-all", "wait 300"]
    start(executable, environment, work, f, opening + ["tree-text " + f("tree.txt")])
    if not check(os.path.exists(f("tree.txt")), "the tree was listed"):
        return
    # The copy's model node: the last model node of the list (depth, tab,
    # caption per line).
    captions = [line.rstrip("\n").split("\t")[-1] for line in open(f("tree.txt"))]
    nodes = [c for c in captions if c.startswith("Model")]
    if not check(len(nodes) >= 2, "both model nodes are in the tree (%r)" % captions):
        return
    reference = nodes[-1]
    inserted = opening + ["insert I2DSliceExtract", "wait 500", "link " + reference, "rebuild", "wait 500"]
    points = ["view-point %s %r %r %r" % ((f("p%d.txt" % i),) + p)
              for i, p in enumerate([(0, 0, 0), (RADIUS, 0, 0), (0, RADIUS, 0), (0, 0, RADIUS)])]
    start(executable, environment, work, f, inserted + ["view-rect " + f("view.txt")] + points)
    if not check(all(os.path.exists(f("p%d.txt" % i)) for i in range(4)) and os.path.exists(f("view.txt")),
                 "the bowl's place in the view was read"):
        return
    left, top, width, height = numbers(f("view.txt"))
    centre = numbers(f("p0.txt"))
    reach = max(((x - centre[0]) ** 2 + (y - centre[1]) ** 2) ** 0.5
                for x, y in (numbers(f("p%d.txt" % i)) for i in (1, 2, 3)))
    cx, cy = centre[0] - left, centre[1] - top
    step = int(reach / 3)
    check(step > 5, "the bowl shows %d pixels wide" % int(2 * reach))
    clicks = ["view-click %d %d left" % at for at in ((cx - step, cy), (cx + step, cy), (cx, cy - step))]
    # The 2-D window: half the view, 10 pixels from its bottom right corner.
    wl, wt = width - width // 2 - 10, height - height // 2 - 10
    inside = [(wl + width // 8, wt + height // 4), (wl + width * 3 // 8, wt + height // 3)]
    start(executable, environment, work, f,
          inserted + clicks + ["wait 500", "save-view-png " + f("slice.png")] +
          ["view-click %d %d left" % at for at in inside] + ["wait 500", "save-view-png " + f("measured.png")])
    keep_shots(f, ["slice.png", "measured.png"])
    if not check(os.path.exists(f("slice.png")) and os.path.exists(f("measured.png")), "the view was pictured"):
        return
    w, h, rows = read_png(f("slice.png"))
    # The translucent disc tints the bowl toward the inspection colour.
    teal = sum(1 for y in range(0, h, 2) for x in range(0, w // 2, 2)
               if rows[y][x][1] > rows[y][x][0] + 25 and rows[y][x][2] > rows[y][x][0] + 10)
    check(teal > 200, "the disc tints the view (%d pixels)" % teal)
    # The window's frame and grid draw dark lines at the bottom right.
    window = [rows[y][x] for y in range(wt + 2, wt + height // 2 - 2) for x in range(wl + 2, wl + width // 2 - 2)]
    dark = sum(1 for r, g, b in window if r + g + b < 300)
    check(dark > 200, "the 2-D window stands at the bottom right (%d dark pixels)" % dark)
    _, _, after = read_png(f("measured.png"))
    changed = sum(1 for y in range(wt, wt + height // 2) for x in range(wl, wl + width // 2)
                  if sum(abs(a - b) for a, b in zip(rows[y][x], after[y][x])) > 60)
    check(changed > 20, "the measuring points and their label appear in the window (%d pixels)" % changed)


if __name__ == "__main__":
    sys.exit(main())
