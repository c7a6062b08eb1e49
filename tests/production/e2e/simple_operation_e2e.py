#!/usr/bin/python3
"""End to end: the simple-operation form in the real program, driven by its
test-only command script.

A box of 10 mm sides comes in as the model node of a file source. "Simple
Operation" is inserted behind it and every page is shown once (a few are
kept as pictures). "Split long edges" with 3 mm leaves no side longer than
3 mm; "Simple Plane Cut" at z = 5 keeps the lower half, closed; the Reset
and Step buttons of the sliver and edge-swap pages advance and draw. The
tree is saved with "Simple Plane Cut" chosen and a value changed on several
pages, and read back: the chosen operation and the values come back.

Usage: simple_operation_e2e.py PATH/TO/workbench
"""

import math
import os
import sys

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "editing", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "app", "e2e"))
from editing_e2e import command_starts, main_in_work_folder  # noqa: E402
from printer_supports_e2e import models, stl_facets  # noqa: E402
from transform_e2e import box_facets  # noqa: E402
from workbench_e2e import binary_stl, check, keep_shots, read_png  # noqa: E402

# Control name -> (value set, value control-state reports).
PAGE_VALUES = {
    "EditSplitLongEdgesMaxDist": ("3", 3.0),
    "ComboBoxSimplePlaneCutAxis": ("2", 2),
    "EditSimplePlaneCutOffset": ("5", 5.0),
    "EditRemoveSliversIterations": ("3", 3.0),
    "EditSwapEdgesMaxNormalChange": ("2", 2.0),
    "PBSuperSpinMaxCurvature": ("0.5", 0.5),
    "ChBoxRepairModelsOverwrite": ("1", 1),
    "EditInspectDMCFile": ("c:\\milling\\part.dmc", "c:\\milling\\part.dmc"),
    "ComboBoxThreshRemovePtsWithLowQual": ("1", 1),
}
SHOT_PAGES = {4: "split", 11: "plane-cut", 26: "slivers", 28: "repair"}


def open_sides(facets):
    """Sides (by rounded corner positions) not met exactly twice, once each way."""
    key = lambda p: tuple(round(c, 4) for c in p)  # noqa: E731
    count = {}
    for facet in facets:
        for i in range(3):
            a, b = key(facet[i]), key(facet[(i + 1) % 3])
            count[(a, b)] = count.get((a, b), 0) + 1
    return sum(1 for (a, b), n in count.items() if n != 1 or count.get((b, a), 0) != 1)


def state(path):
    """The value line of a control-state file."""
    return open(path).read().split("\n")[1] if os.path.exists(path) else None


def yellow_pixels(path):
    _, _, rows = read_png(path)
    return sum(1 for row in rows for (r, g, b) in row if r > 200 and g > 200 and b < 80)


def blue_pixels(path):
    """Pixels of the DMC slices' colour $FF0000 (blue in $00BBGGRR)."""
    _, _, rows = read_png(path)
    return sum(1 for row in rows for (r, g, b) in row if b > 200 and r < 60 and g < 60)


def main():
    return main_in_work_folder("wb_simple_operation_e2e_", run)


def run(program, work):
    f, start = command_starts(program, work, seconds=600)
    open(f("box.stl"), "wb").write(binary_stl(box_facets(0, 0, 0, 10, 10, 10)))
    # A motion program going round the box's axis once at radius 8, height 5.
    open(f("part.dmc"), "w").write("\n".join(["PA -5000,8000,0"] + ["LI 0,0,5000"] * 18 + ["EN", ""]))
    commands = ["open-source " + f("box.stl"), "wait-view", "wait-splash", "answer no",
                "tree-models " + f("before.txt"), "select Model 1", "insert Simple Operation"]
    for index in range(67):
        commands.append("set ComboBoxOperation %d" % index)
        if index in SHOT_PAGES:
            commands.append("save-form-png " + f("simple-operation-%s.png" % SHOT_PAGES[index]))
    for name, (value, _) in PAGE_VALUES.items():
        commands.append("set %s %s" % (name, value))
    commands += ["set ComboBoxOperation 4", "apply", "wait 200", "tree-models " + f("after.txt"),
                 "tree-text " + f("items.txt")]
    first = start("first", commands)
    check("Unable to perform simple operation" not in first, "the split raised no message")
    keep_shots(f, ["simple-operation-%s.png" % n for n in SHOT_PAGES.values()])
    if not check(os.path.exists(f("after.txt")), "the tree's models were listed"):
        return
    before, after = models(f("before.txt")), models(f("after.txt"))
    new = [c for c in after if c not in before]
    if not check(len(new) == 1, "the feature made one output node (%s)" % new):
        return
    output = new[0]

    # The same settings again, each tool run and saved, then the tree saved
    # with the plane cut chosen.
    steps = ["open-source " + f("box.stl"), "wait-view", "wait-splash", "answer no", "select Model 1",
             "insert Simple Operation"]
    steps += ["set %s %s" % (name, value) for name, (value, _) in PAGE_VALUES.items()]
    steps += ["set ComboBoxOperation 4", "apply", "wait 200", "tree-model-save %s %s" % (f("split.stl"), output),
              "set ComboBoxOperation 11", "apply", "wait 200", "tree-model-save %s %s" % (f("cut.stl"), output),
              "set ComboBoxOperation 26", "click BtnRemoveSliversStep",
              "control-state " + f("slivers-before.txt") + " LabelRemoveSliversStatus",
              "click BtnRemoveSliversReset", "click BtnRemoveSliversStep", "wait 300",
              "save-view-png " + f("slivers-view.png"),
              "control-state " + f("slivers-after.txt") + " LabelRemoveSliversStatus",
              "set ComboBoxOperation 27", "click BtnSwapEdgesReset", "click BtnSwapEdgesStep", "wait 300",
              "save-view-png " + f("swap-view.png"),
              "control-state " + f("swap-after.txt") + " LabelSwapEdgesStatus",
              "set EditInspectDMCFile " + f("part.dmc"), "set ComboBoxOperation 10", "apply", "wait 300",
              "save-view-png " + f("dmc-view.png"),
              "set EditInspectDMCFile " + PAGE_VALUES["EditInspectDMCFile"][0],
              "set ComboBoxOperation 11", "apply", "wait 200", "ok", "save-tree " + f("tree.qvm")]
    second = start("second", steps)
    check("Unable to perform simple operation" not in second, "the tools raised no message")
    keep_shots(f, ["slivers-view.png", "swap-view.png", "dmc-view.png"])
    if check(os.path.exists(f("dmc-view.png")), "the view was saved with the DMC program"):
        check(blue_pixels(f("dmc-view.png")) > 50, "the overlay draws the program's path (%d pixels)"
              % blue_pixels(f("dmc-view.png")))
    if check(os.path.exists(f("split.stl")), "the split output was saved"):
        split = stl_facets(f("split.stl"))
        longest = max(math.dist(t[i], t[(i + 1) % 3]) for t in split for i in range(3))
        check(longest <= 3 + 1e-4, "no side of the split box is longer than 3 mm (%.4f)" % longest)
        check(open_sides(split) == 0, "the split box stays closed")
    if check(os.path.exists(f("cut.stl")), "the cut output was saved"):
        cut = stl_facets(f("cut.stl"))
        top = max(c[2] for t in cut for c in t)
        check(abs(top - 5) < 1e-3, "the cut keeps the box below z = 5 (top %.4f)" % top)
        check(open_sides(cut) == 0, "the cut hole is closed (%d open sides)" % open_sides(cut))
    check(state(f("slivers-before.txt")) == "Press Reset before stepping",
          "a step before Reset does nothing and says so (%s)" % state(f("slivers-before.txt")))
    check(state(f("slivers-after.txt")) == "Stepped", "the sliver step ran (%s)" % state(f("slivers-after.txt")))
    check(state(f("swap-after.txt")) == "Stepped", "the edge-swap step ran (%s)" % state(f("swap-after.txt")))
    if os.path.exists(f("swap-view.png")):
        check(yellow_pixels(f("swap-view.png")) > 20, "the edge-swap step draws its facet's arrows")

    # Read back: the chosen operation and the page values.
    reads = ["open-tree " + f("tree.qvm"), "wait-view", "expand-all", "edit Simple Operation 1",
             "control-state " + f("operation.txt") + " ComboBoxOperation"]
    reads += ["control-state %s %s" % (f("value-%s.txt" % name), name) for name in PAGE_VALUES]
    start("third", reads + ["cancel"])
    check(state(f("operation.txt")) == "11", "the chosen operation comes back (%s)" % state(f("operation.txt")))
    for name, (_, wanted) in PAGE_VALUES.items():
        got = state(f("value-%s.txt" % name))
        if isinstance(wanted, float):
            ok = got is not None and abs(float(got) - wanted) < 1e-6
        else:
            ok = got == str(wanted)
        check(ok, "%s comes back (%s)" % (name, got))


if __name__ == "__main__":
    sys.exit(main())
