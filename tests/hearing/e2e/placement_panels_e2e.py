#!/usr/bin/python3
"""End to end: the hearing-shell placement forms in the real program
(edition 1), driven by its test-only command script and by real X input
(xdotool) on the X server this test runs under.

A first start adds four parts to the shipped template, each with a transform
form named as the skin knows its placement forms, and saves the tree. An
order naming that tree opens it under the skin: each form opens with its
own small panel (the electronics panel with its "Grid" box, the
transducer's "Auto place" hidden, since the skin is never in its simplified
mode), a drag of the electronics' y handle with the left button moves the
part across the view, a click on "Grid" turns it over and stores it in the
user's settings, and the placements are saved with the tree. A third
start opens the saved tree and rebuilds each form: the parts come out
byte for byte as they were saved. The panels and the window after the drag
are pictured (WB_SCREENSHOT_DIR keeps them).

Usage: placement_panels_e2e.py PATH/TO/workbench
"""

import os
import re
import struct
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
# The edition's own end-to-end module brings the shared session helpers.
import modelling_edition_e2e as edition  # noqa: E402

check, e2e, read = edition.check, edition.e2e, edition.read

# Form name, panel, picture; each part a ball of radius 1 at x = 10 i.
FORMS = [("Transform Electronics", "PanelEKSkin", "electronics.png"),
         ("Transform Extra Electronics", "PanelEKSkinExtraElectronics", "extra_electronics.png"),
         ("Transform Tele Coil", "PanelOstravaTeleCoil", "tele_coil.png"),
         ("Transform Transducer", "PanelEKSkinTelphone", "transducer.png")]


def ball(x):
    return [tuple((x + a, b, c) for a, b, c in t) for t in e2e.sphere_facets(1.0, 12, 24)]


def stl_points(path):
    if not os.path.exists(path):
        return []
    data = open(path, "rb").read()
    count = struct.unpack_from("<I", data, 80)[0]
    return [struct.unpack_from("<3f", data, 84 + 50 * i + 12 + 12 * k) for i in range(count) for k in range(3)]


def saved(session, stage, node):
    """Where a start saves a part's model node."""
    return session.f("%s_%s.stl" % (stage, node.replace(" ", "_")))


def load_parts():
    """Commands that read the parts' files again: the skin keeps its tree
    unbuilt until its steps build it."""
    commands = []
    for i in range(len(FORMS)):
        commands += ["select part%d.stl 1" % i, "rebuild"]
    return commands


def output_nodes(tree):
    """The model node after each placement form in a tree-text."""
    lines = [line.split("\t")[-1] for line in tree.splitlines()]
    return {name: lines[lines.index(name) + 1] for name, _, _ in FORMS if name in lines[:-1]}


def placements(session):
    # First start: the parts and their forms added to the template.
    make = ["wait-activation", "new-document", "wait 2000"]
    for i, (name, _, _) in enumerate(FORMS):
        open(session.f("part%d.stl" % i), "wb").write(e2e.binary_stl(ball(10.0 * i)))
        # Node names of their own, clear of those the skin binds or its
        # upgrade of older trees removes.
        make += ["open-source " + session.f("part%d.stl" % i), "wait 300", "rename-last Part %d" % i,
                 "insert OTransform", "wait 300", "rename-open " + name, "ok", "rename-last Placed %d" % i]
    make += ["expand-all", "tree-text " + session.f("tree.txt"), "save-tree " + session.f("placed.qvm"),
             "answer ignore", "close-all", "quit"]
    session.run_script(make, options=["--edition", "1"])
    session.check_script_ran()
    nodes = output_nodes(read(session.f("tree.txt")))
    if not check(len(nodes) == 4, "each placement form has its output node (%s)" % nodes):
        return

    # Second start: the tree under the skin, through an order naming it.
    order = edition.order_file(session, "L", "esLeft", "L_ModellingTree.qvm")
    os.replace(session.f("placed.qvm"), session.f("L_ModellingTree.qvm"))
    # The view frames the impression: one behind the parts, wide enough to
    # frame them too.
    open(session.f("ear_L.stl"), "wb").write(e2e.binary_stl(
        [tuple((15 + 20 * a, 20 * b, -25 + 20 * c) for a, b, c in t) for t in e2e.sphere_facets(1.0, 24, 48)]))
    electronics = FORMS[0][0]
    # The skin shows the ear alone at its first step: the parts are shown
    # for the pictures, and each form built once by opening it.
    script = ["wait-activation", "wait-view", "wait 4000"] + load_parts() + [
        "shown %s 1" % node for node in nodes.values()] + ["zoom-all"]
    for name, panel, shot in FORMS[1:]:
        script += ["edit " + name, "wait 1000", "control-state %s %s" % (session.f("state_%s.txt" % panel), panel),
                   "save-form-png " + session.f(shot)]
        if name == "Transform Transducer":
            script += ["control-state %s BtnEKSkinTelphoneAutoPlace" % session.f("auto.txt"),
                       "control-state %s TrackBar1" % session.f("along.txt")]
        script += ["ok"]
    script += ["edit " + electronics, "wait 1000",
               "control-state %s PanelEKSkin" % session.f("state_PanelEKSkin.txt"),
               "control-state %s ChBoxGrid" % session.f("grid.txt"),
               "save-form-png " + session.f(FORMS[0][2]),
               # The y handle of a part of radius 1 at the form's origin.
               "view-point %s 0 3 0" % session.f("handle.txt"), "view-point %s 0 0 0" % session.f("origin.txt"),
               "wait-file " + session.f("dragged"), "wait 1000", "save-window-png " + session.f("dragged.png"),
               # Then a click on the Grid box.
               "control-rect %s ChBoxGrid" % session.f("grid_rect.txt"), "wait-file " + session.f("clicked"),
               "wait 500", "control-state %s ChBoxGrid" % session.f("grid_after.txt"),
               # Then a click on the transducer's part, which opens its form
               # in place of this one.
               "view-point %s 30 0 0" % session.f("transducer_at.txt"), "wait-file " + session.f("picked"),
               "wait-form 10000 Transducer Placement", "control-state %s PanelEKSkinTelphone" %
               session.f("picked.txt"), "ok"]
    for name, node in nodes.items():
        script += ["tree-model-save %s %s" % (saved(session, "first", node), node)]
    script += ["save-tree " + session.f("saved.qvm"), "answer ignore", "close-all", "quit"]

    def drive(process):
        if not check(e2e.wait_for(session.f("origin.txt"), process), "the script showed the electronics form"):
            return
        time.sleep(0.5)
        x, y = [int(v) for v in read(session.f("handle.txt")).split()]
        if not check(x > 0 and y > 0, "the y handle shows on the screen (at %d, %d)" % (x, y)):
            open(session.f("dragged"), "w").close()
            return
        e2e.xdotool("mousemove", str(x), str(y))
        time.sleep(0.3)
        e2e.xdotool("mousedown", "1")
        time.sleep(0.3)
        for step in range(1, 9):
            e2e.xdotool("mousemove", str(x + 5 * step), str(y + 2 * step))
            time.sleep(0.15)
        e2e.xdotool("mouseup", "1")
        time.sleep(0.5)
        open(session.f("dragged"), "w").close()
        if not check(e2e.wait_for(session.f("grid_rect.txt"), process), "the script found the Grid box"):
            return
        time.sleep(0.3)
        left, top, width, height = [int(v) for v in read(session.f("grid_rect.txt")).split()]
        e2e.xdotool("mousemove", str(left + min(8, width // 2)), str(top + height // 2))
        time.sleep(0.2)
        e2e.xdotool("click", "1")
        time.sleep(0.3)
        open(session.f("clicked"), "w").close()
        if not check(e2e.wait_for(session.f("transducer_at.txt"), process), "the script showed the transducer"):
            return
        time.sleep(0.3)
        x, y = [int(v) for v in read(session.f("transducer_at.txt")).split()]
        e2e.xdotool("mousemove", str(x), str(y))
        time.sleep(0.3)
        e2e.xdotool("click", "1")
        time.sleep(0.3)
        open(session.f("picked"), "w").close()

    session.run_script(script, timeout=300, options=["--edition", "1", "-s", order], drive=drive)
    session.check_script_ran()
    for _, panel, _ in FORMS:
        check(read(session.f("state_%s.txt" % panel)).split()[:1] == ["1"], "the form shows its panel %s" % panel)
    grid = read(session.f("grid.txt")).split()
    check(grid[:1] == ["1"], "the electronics panel shows its Grid box")
    turned = "0" if grid[2:3] == ["1"] else "1"
    check(read(session.f("grid_after.txt")).split()[2:3] == [turned], "a click turns the Grid box over")
    stored = "".join(read(os.path.join(root, name)) for root, _, names in os.walk(session.config) for name in names)
    check(re.search(r"ShowGrid=%s$" % turned, stored, re.M) is not None,
          "the click stores the Grid box in the user's settings")
    check(read(session.f("auto.txt")).split()[:1] == ["0"],
          "the transducer's Auto place stays hidden: the skin is not in its simplified mode")
    check(read(session.f("along.txt")).split()[:2] == ["1", "1"], "the transducer can go along the centre line")

    check(read(session.f("picked.txt")).split()[:1] == ["1"],
          "a click on the transducer's part opens its form in place of the electronics'")

    part = stl_points(session.f("part0.stl"))
    moved = stl_points(saved(session, "first", nodes[electronics]))
    if check(len(moved) == len(part) > 0, "the electronics part was saved"):
        shifts = [[m[k] - p[k] for k in range(3)] for m, p in zip(moved, part)]
        spread = max(abs(s[k] - shifts[0][k]) for s in shifts for k in range(3))
        size = sum(v * v for v in shifts[0]) ** 0.5
        check(size > 0.3, "the handle drag moved the electronics (by %.3f mm)" % size)
        check(spread < 1e-4, "the y handle only moves the part, it does not turn it (spread %.2g)" % spread)
        # The view looks down -z: 40 pixels right and 16 down is +x and -y
        # in that ratio, across the view (in perspective, the plane facing
        # the ray at the handle leans a little).
        dx, dy, dz = shifts[0]
        check(dx > 0 and abs(dy / dx + 0.4) < 0.1 and abs(dz) < 0.15 * size,
              "the part follows the mouse in the view plane (%.3f %.3f %.3f)" % (dx, dy, dz))
    for i, (name, _, _) in enumerate(FORMS[1:], 1):
        kept = stl_points(saved(session, "first", nodes[name]))
        original = stl_points(session.f("part%d.stl" % i))
        check(len(kept) == len(original) > 0 and
              max(abs(a - b) for p, q in zip(kept, original) for a, b in zip(p, q)) < 1e-5,
              "%s stays where it was" % name)

    # Third start: the saved tree reopened and each form rebuilt.
    os.replace(session.f("saved.qvm"), session.f("L_ModellingTree.qvm"))
    again = ["wait-activation", "wait-view", "wait 4000"] + load_parts()
    for name, node in nodes.items():
        again += ["edit " + name, "wait 300", "rebuild", "ok",
                  "tree-model-save %s %s" % (saved(session, "second", node), node)]
    again += ["answer ignore", "close-all", "quit"]
    session.run_script(again, timeout=300, options=["--edition", "1", "-s", order])
    session.check_script_ran()
    for name, node in nodes.items():
        first, second = saved(session, "first", node), saved(session, "second", node)
        check(os.path.exists(second) and read_bytes(first) == read_bytes(second),
              "%s rebuilt from the saved tree gives the same part" % name)


def read_bytes(path):
    return open(path, "rb").read() if os.path.exists(path) else b""


def main():
    return edition.run("placement_panels_", [placements], [shot for _, _, shot in FORMS] + ["dragged.png"])

if __name__ == "__main__":
    sys.exit(main())
