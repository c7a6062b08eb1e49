#!/usr/bin/python3
"""End to end: printer supports in the real program, driven by its test-only
command script.

A mushroom standing on z = 0 (its cap overhanging the stem) and a cube come
in as model nodes of file sources. "Create Printer Supports" is inserted
behind the mushroom; Support angle and Strand spacing are changed, the cube
node dropped on the Strands page (not taken) and then on the Output page
(taken), and Apply builds the supports: the output holds the supports,
standing on the platform under the cap's overhang, and the linked node the
mushroom as placed. "Vertical placement" and the two lowest-point boxes, which stay on
the form, change nothing: a second Apply gives the same output byte for
byte.

Usage: printer_supports_e2e.py PATH/TO/workbench
"""

import math
import os
import struct
import sys

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "editing", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "app", "e2e"))
from editing_e2e import command_starts, main_in_work_folder  # noqa: E402
from transform_e2e import box_facets  # noqa: E402
from workbench_e2e import binary_stl, check, keep_shots  # noqa: E402

# The mushroom's profile (radius, height) from the foot's centre to the top.
PROFILE = [(0, 0), (2, 0), (2, 5), (6, 6.5), (6, 7), (4, 8.5), (0, 9)]
SEGMENTS = 32


def signed_volume(facets):
    return sum((a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
                a[2] * (b[0] * c[1] - b[1] * c[0])) / 6 for a, b, c in facets)


def mushroom_facets():
    """The profile turned about the z axis, wound outwards."""
    def at(p, k):
        r, z = PROFILE[p]
        a = 2 * math.pi * k / SEGMENTS
        return (r * math.cos(a), r * math.sin(a), z)
    facets = []
    for p in range(len(PROFILE) - 1):
        for k in range(SEGMENTS):
            a, b, c, d = at(p, k), at(p, k + 1), at(p + 1, k + 1), at(p + 1, k)
            if PROFILE[p][0] > 0:
                facets.append((a, b, c))
            if PROFILE[p + 1][0] > 0:
                facets.append((a, c, d))
    if signed_volume(facets) < 0:
        facets = [(a, c, b) for a, b, c in facets]
    return facets


def stl_facets(path):
    """The facets of a binary STL, each three corners."""
    data = open(path, "rb").read()
    count = struct.unpack_from("<I", data, 80)[0]
    return [tuple(struct.unpack_from("<3f", data, 84 + 50 * i + 12 + 12 * k) for k in range(3)) for i in range(count)]


def models(path):
    """Caption -> (vertices, facets) of the tree's model nodes."""
    result = {}
    for line in open(path).read().splitlines():
        caption, vertices, facets = line.split("\t")
        result[caption] = (int(vertices), int(facets))
    return result


def listed(path):
    """The lines of a list box after control-state's first line."""
    return open(path).read().split("\n")[1:-1] if os.path.exists(path) else None


def main():
    return main_in_work_folder("wb_printer_supports_e2e_", run)


def run(program, work):
    f, start = command_starts(program, work, seconds=600)
    mushroom = mushroom_facets()
    open(f("mushroom.stl"), "wb").write(binary_stl(mushroom))
    open(f("cube.stl"), "wb").write(binary_stl(box_facets(30, 0, 0, 32, 2, 2)))
    commands = ["open-source " + f("mushroom.stl"), "wait-view", "wait-splash", "answer no",
                "open-source " + f("cube.stl"), "wait-view", "tree-models " + f("before.txt"),
                "select Model 1", "insert Create Printer Supports",
                "set EditSupportAngle 40", "set EditStrandSpacing 1.5",
                # Dropped on another page, the node is not taken.
                "set TCSettings 2", "link Model 2", "control-state " + f("strands-page.txt") + " ListBoxRefModel",
                "set TCSettings 6", "link Model 2", "control-state " + f("output-page.txt") + " ListBoxRefModel",
                "save-form-png " + f("printer-supports-output.png"), "apply", "wait 300",
                "save-window-png " + f("printer-supports-window.png"),
                "tree-models " + f("after.txt"), "tree-text " + f("items.txt")]
    output = start("first", commands)
    check("Unable to create printer supports" not in output, "the rebuild raised no message")
    keep_shots(f, ["printer-supports-output.png", "printer-supports-window.png"])
    check(listed(f("strands-page.txt")) == [], "a node dropped on the Strands page is not taken (%s)"
          % listed(f("strands-page.txt")))
    check(listed(f("output-page.txt")) == ["Model 2"], "the node dropped on the Output page is taken (%s)"
          % listed(f("output-page.txt")))
    if not check(os.path.exists(f("after.txt")), "the tree's models were listed"):
        return
    before, after = models(f("before.txt")), models(f("after.txt"))
    print("before: %s\nafter: %s" % (before, after))
    new = [c for c in after if c not in before]
    if not check(len(new) == 1, "the feature made one output node (%s)" % new):
        return
    check(after[new[0]][1] > 0, "the output holds the supports (%s facets)" % after[new[0]][1])
    check(after["Model 2"][1] >= before["Model 1"][1],
          "the linked node holds the mushroom as placed (%s facets)" % after["Model 2"][1])

    # Saved and then built again with the form-only settings changed: the
    # same output, byte for byte.
    steps = ["select Model 1", "insert Create Printer Supports", "set EditSupportAngle 40",
             "set EditStrandSpacing 1.5", "set TCSettings 6", "link Model 2", "apply",
             "tree-model-save " + f("first.stl") + " " + new[0], "tree-model-save " + f("placed.stl") + " Model 2",
             "set TCSettings 0", "set EditVerticalPlacement 50", "set TCSettings 1",
             "set ChBoxDiscardLowestPoints 0", "set ChBoxReducedLowestPointCheck 0", "apply",
             "tree-model-save " + f("second.stl") + " " + new[0], "ok"]
    start("second", ["open-source " + f("mushroom.stl"), "wait-view", "wait-splash", "answer no",
                     "open-source " + f("cube.stl"), "wait-view"] + steps)
    if not check(all(os.path.exists(f(n)) for n in ("first.stl", "second.stl", "placed.stl")), "the outputs were saved"):
        return
    first = open(f("first.stl"), "rb").read()
    check(first == open(f("second.stl"), "rb").read(), "the form-only settings leave the output as it was")
    supports = [c for facet in stl_facets(f("first.stl")) for c in facet]
    placed = [c for facet in stl_facets(f("placed.stl")) for c in facet]
    # The mushroom stands where it stood; the supports stand on the platform
    # under the cap's overhang (between the stem's radius 2 and the cap's 6,
    # below its underside, which rises from height 5 to 6.5).
    check(abs(min(c[2] for c in placed)) < 1e-4 and abs(max(c[2] for c in placed) - 9) < 1e-4,
          "the placed mushroom stands on the platform")
    check(abs(min(c[2] for c in supports)) < 1e-4, "the supports reach the platform")
    check(all(2 < math.hypot(c[0], c[1]) < 6 and c[2] <= 5 + 1.5 * (math.hypot(c[0], c[1]) - 2) / 4 + 1e-3
              for c in supports), "every support point lies under the overhang, outside the stem")


if __name__ == "__main__":
    sys.exit(main())
