#!/usr/bin/python3
"""End to end: the teeth setup and teeth measure nodes in the real program
(edition 0).

A block of eight slices side by side is opened as a source with its model
node; a teeth setup is inserted from the Insert menu, its button BitBtnR1
opens the tooth editor, and two clicks into the view set the tooth's width:
the editor's status then asks to edit the width points. The tree is saved
and opened again: the setup's R1 button shows its "ok" glyph (green, where
the plain glyph has none). A teeth measure inserted with the setup selected
takes the setup as its link: with R1 counted plus, the total is R1's width.
The view shows the editor's two points as blue spheres, and the measure's
counted width as a green arrow.

Usage: teeth_setup_e2e.py PATH/TO/workbench
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "app", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "editing", "e2e"))
from editing_features_e2e import start  # noqa: E402
from workbench_e2e import binary_stl, check, program_copy, read_png, run_in_work  # noqa: E402


def box_facets(x0, x1, y0, y1, z0, z1):
    corner = [((x1 if i & 1 else x0), (y1 if i & 2 else y0), (z1 if i & 4 else z0)) for i in range(8)]
    quads = [(0, 2, 3, 1), (4, 5, 7, 6), (0, 1, 5, 4), (2, 6, 7, 3), (0, 4, 6, 2), (1, 3, 7, 5)]
    facets = []
    for a, b, c, d in quads:
        facets.append((corner[a], corner[b], corner[c]))
        facets.append((corner[a], corner[c], corner[d]))
    return facets


def ok_green(path):
    """The pixels of the ok glyphs' green fill."""
    _, _, rows = read_png(path)
    return sum(1 for row in rows for (r, g, b) in row if abs(r - 120) < 12 and abs(g - 200) < 12 and abs(b - 120) < 12)


def main():
    program = os.path.abspath(sys.argv[1])
    return run_in_work("wb_teeth_e2e_", lambda work: run(program, work))


def run(program, work):
    executable, environment, f = program_copy(program, work)
    facets = []
    for i in range(8):
        facets += box_facets(-20 + 5 * i, -15 + 5 * i, -20, 20, -20, 20)
    open(f("arch.stl"), "wb").write(binary_stl(facets))
    start(executable, environment, work, f,
          ["open-source " + f("arch.stl"), "wait-view", "wait-splash", "zoom-all",
           "menu-insert afPTeethSetup", "wait 300",
           "save-form-png " + f("setup-before.png"),
           "click BitBtnR1", "wait 300",
           # The editor moves on to the next tooth 500 ms after the second
           # click: the view is pictured first, while it still shows this one.
           "view-click 300 250 left", "wait 200", "view-click 340 250 left", "wait 300",
           "save-view-png " + f("view.png"), "control-state " + f("status.txt") + " StatusBar",
           "save-top-png PTeethExtraForm " + f("editor.png"),
           "click ButtonOK", "wait 200", "ok", "wait 200",
           "save-tree " + f("teeth.qvm"), "close-all",
           "open-tree " + f("teeth.qvm"), "wait-view",
           "edit Teeth setup 1", "wait 300",
           "save-form-png " + f("setup-after.png"), "ok", "wait 200",
           "select Teeth setup 1", "menu-insert afPTeethMeasure", "wait 300",
           "set RBRight1Plus 1", "wait 100",
           "control-state " + f("total.txt") + " LWidthTotal",
           "control-state " + f("width.txt") + " LWidthRight1",
           "save-form-png " + f("measure.png"), "save-view-png " + f("measure-view.png"), "ok"])
    if check(os.path.exists(f("status.txt")), "the editor's status was read"):
        status = open(f("status.txt")).read().splitlines()
        check(status[-1:] == ["Edit the points defining the tooth width."],
              "two clicks set the tooth's width (%s)" % status)
    if check(os.path.exists(f("view.png")), "the view was saved"):
        _, _, rows = read_png(f("view.png"))
        blue = sum(1 for row in rows for (r, g, b) in row if b > 120 and r < 60 and g < 60)
        check(blue > 20, "the view shows the two blue points (%d pixels)" % blue)
    if check(os.path.exists(f("setup-before.png")) and os.path.exists(f("setup-after.png")),
             "both pictures of the setup form were saved"):
        check(ok_green(f("setup-before.png")) == 0, "a fresh setup shows no ok glyph")
        check(ok_green(f("setup-after.png")) > 50, "after the tree's round trip R1 shows the ok glyph")
    if check(os.path.exists(f("total.txt")) and os.path.exists(f("width.txt")), "the measure's labels were read"):
        total = open(f("total.txt")).read().splitlines()[-1]
        width = open(f("width.txt")).read().splitlines()[-1]
        check(total == width and total != "0.00 mm.", "the total is R1's width (%s, %s)" % (total, width))
    if check(os.path.exists(f("measure-view.png")), "the measure's view was saved"):
        _, _, rows = read_png(f("measure-view.png"))
        green = sum(1 for row in rows for (r, g, b) in row if g > 90 and r < 50 and b < 50)
        check(green > 10, "the view shows R1's width as a green arrow (%d pixels)" % green)


if __name__ == "__main__":
    sys.exit(main())
