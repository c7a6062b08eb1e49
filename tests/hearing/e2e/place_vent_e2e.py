#!/usr/bin/python3
"""End to end: the place-vent source ("Place Vent") in the real program,
driven by its test-only command script and by real X input (xdotool) on the
X server this test runs under.

A solid canal (a tube of radius 3 along x, 40 long) is opened and a
transformation behind it gives a second model node; the source links both.
"Place Vent" is picked from the Insert menu, both models are linked, the
script hands the source a vent list with one standard vent, and from the
front view four real clicks on the canal's face and a double click on the
last spot enter the path; Apply builds the vent body. The tree is saved and
opened again: the same path, finished, and the same body counts.

Usage: place_vent_e2e.py PATH/TO/workbench
"""

import os
import sys
import time

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "app", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "editing", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "e2e"))
from workbench_e2e import binary_stl, check, keep_shots, program_copy, run_in_work, wait_for, xdotool  # noqa: E402
from editing_features_e2e import start  # noqa: E402
from fillet_e2e import read_point  # noqa: E402
from vent_feature_e2e import SPOTS, canal_facets  # noqa: E402

VENT_LIST = """<?xml version="1.0" encoding="UTF-8"?>
<CustomSettings>
<VentList ver=""><SelectionVar>#SELECTION_VENT</SelectionVar>
<Vent><Property name="ID" value="STD"/><Property name="DistToSurface" value="1.0"/>
<VentData Type="Standard"><Property name="Diameter" value="1.2"/></VentData></Vent>
</VentList>
</CustomSettings>
"""

def models(path):
    return dict(tuple(line.split("\t", 1)) for line in open(path).read().splitlines() if "\t" in line)


def body(work):
    program = os.path.abspath(sys.argv[1])
    executable, environment, f = program_copy(program, work)
    open(f("canal.stl"), "wb").write(binary_stl(canal_facets()))
    open(f("Custom.xml"), "w").write(VENT_LIST)
    commands = ["open " + f("canal.stl"), "wait-view", "zoom-all", "wait 300",
                "select Model 1", "insert OTransformation", "wait 300", "ok", "wait 300",
                "tree-text " + f("tree0.txt"),
                "menu-insert afSPlaceVentFeature", "wait 500",
                # The transformations' node as the outer model, the canal's as the second.
                "link Model 2", "link Model 1",
                "place-vent-list " + f("Custom.xml") + "|STD",
                "toolbar-click btnFrontView", "wait 1500"]
    commands += ["view-point %s %r %r %r" % ((f("spot%d.txt" % k),) + p) for k, p in enumerate(SPOTS)]
    for k in range(len(SPOTS)):
        commands += ["wait-file " + f("step%d" % k), "wait 300", "view-rect " + f("done%d" % k)]
    commands += ["place-vent-path " + f("entered.txt"), "apply", "wait 500", "expand-all", "wait 300",
                 "save-window-png " + f("place-vent-window.png"), "save-form-png " + f("place-vent-form.png"),
                 "ok", "wait 300", "place-vent-path " + f("path1.txt"), "tree-models " + f("models1.txt"),
                 "tree-text " + f("tree1.txt"), "save-tree " + f("tree.qvm")]

    def drive(process):
        for k in range(len(SPOTS)):
            if not check(wait_for(f("spot%d.txt" % k), process), "the script gave spot %d" % k):
                return
        time.sleep(0.5)
        for k in range(len(SPOTS)):
            x, y = read_point(f("spot%d.txt" % k))
            xdotool("mousemove", str(x), str(y))
            time.sleep(0.3)
            xdotool("click", "1")
            if k == len(SPOTS) - 1:
                time.sleep(0.4)
                xdotool("click", "--repeat", "2", "--delay", "60", "1")
            time.sleep(0.3)
            open(f("step%d" % k), "w").close()
            if not wait_for(f("done%d" % k), process):
                return

    start(executable, environment, work, f, commands, drive, seconds=400)
    keep_shots(f, ["place-vent-window.png", "place-vent-form.png"])
    for name in ("tree0.txt", "tree1.txt", "entered.txt", "models1.txt"):
        if os.path.exists(f(name)):
            print(name + ":\n" + open(f(name)).read())
    if not check(os.path.exists(f("path1.txt")), "the path was written"):
        return
    first = open(f("path1.txt")).read().splitlines()
    check(first[:1] == ["finished"], "the double click finished the path")
    check(len(first) - 1 >= len(SPOTS), "every click added a point (%d)" % (len(first) - 1))
    before = models(f("models1.txt"))
    # The source's own node, the last one.
    body_counts = before.get("Model 3")
    check(body_counts is not None and body_counts.split("\t")[1] != "0", "the source's node holds a body: %r" % body_counts)
    if not check(os.path.exists(f("tree.qvm")), "the tree was saved"):
        return
    start(executable, environment, work, f,
          ["open-tree " + f("tree.qvm"), "wait-view", "expand-all", "edit Place Vent 1", "wait 300", "apply",
           "wait 500", "ok", "wait 300",
           "place-vent-path " + f("path2.txt"), "tree-models " + f("models2.txt")])
    if check(os.path.exists(f("path2.txt")), "the reopened tree has the source"):
        check(open(f("path2.txt")).read().splitlines() == first, "the reopened tree has the same path")
    if os.path.exists(f("models2.txt")):
        print("models2.txt:\n" + open(f("models2.txt")).read())
        check(models(f("models2.txt")) == before, "the reopened tree's models have the same counts")


def main():
    return run_in_work("wb_place_vent_e2e_", body)


if __name__ == "__main__":
    sys.exit(main())
