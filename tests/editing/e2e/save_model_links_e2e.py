#!/usr/bin/python3
"""End to end: a VRML file of the save-model feature with linked model
nodes and linked transform forms, in the real program.

Two boxes come in as model nodes of file sources and a third as one that
Open makes; three transform forms (a shift, a turn about z, a shift with a
tilt) move the second one after the other, and a Save Model step writes
the moved box as STL. A second Save Model step writes a VRML file with the
three model nodes and the three transforms linked (the first model node
dropped twice): tovrmlx3d reads it, finds the three boxes under their
captions and no "facetModel", and its transform carries the unmoved box
onto the moved one, so it is T3 x T2 x T1. The tree is saved; a second
start opens it, the links come back and the rebuild writes the same file;
with "Save model" off and "VRML for Dimensions" on, only the "lastInfo"
group and the transform are written.

Usage: save_model_links_e2e.py PATH/TO/workbench
"""

import math
import os
import re
import subprocess
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from editing_e2e import command_starts, main_in_work_folder  # noqa: E402
from transform_e2e import box_facets, stl_corners  # noqa: E402
from workbench_e2e import binary_stl, check, keep_shots  # noqa: E402

FIRST = (0.0, 0.0, 0.0, 10.0, 5.0, 4.0)
SECOND = (20.0, 0.0, 0.0, 30.0, 10.0, 5.0)
THIRD = (-20.0, -10.0, 0.0, -12.0, -2.0, 3.0)
MODELS = ["Model 1", "Model 2", "Model 3"]
TRANSFORMS = ["Transform 1", "Transform 2", "Transform 3"]


def listed(path):
    """The lines of a list box that control-state wrote."""
    return open(path).read().splitlines()[1:] if os.path.exists(path) else None


def classic(path):
    """tovrmlx3d's classic-encoding rewrite of Path: (ok, text, errors)."""
    said = subprocess.run(["tovrmlx3d", path, "--encoding", "classic"], capture_output=True, encoding="utf-8",
                          errors="replace")
    return said.returncode == 0 and "rror" not in said.stderr, said.stdout, said.stderr


def node_text(text, name):
    """The text of the node defined as Name, up to its closing brace."""
    start = text.find("DEF %s " % name)
    if start < 0:
        return None
    depth, at = 0, text.find("{", start)
    for end in range(at, len(text)):
        depth += {"{": 1, "}": -1}.get(text[end], 0)
        if depth == 0:
            return text[start:end + 1]
    return None


def numbers_after(text, field, count):
    found = re.search(r"\b%s\s+([-0-9.eE+\s]+)" % field, text)
    values = [float(v) for v in found.group(1).split()[:count]] if found else []
    return values if len(values) == count else None


def shape_bounds(text):
    """(min x, y, z, max x, y, z) of the points of a Coordinate node."""
    found = re.search(r"point\s*\[([^\]]*)\]", text or "")
    if not found:
        return None
    values = [float(v) for v in found.group(1).replace(",", " ").split()]
    points = [values[k:k + 3] for k in range(0, len(values) - 2, 3)]
    return [min(p[k] for p in points) for k in range(3)] + [max(p[k] for p in points) for k in range(3)]


def rotate(axis, angle, p):
    """Rodrigues: P turned by Angle about the unit Axis."""
    c, s = math.cos(angle), math.sin(angle)
    d = sum(a * b for a, b in zip(axis, p))
    cross = (axis[1] * p[2] - axis[2] * p[1], axis[2] * p[0] - axis[0] * p[2], axis[0] * p[1] - axis[1] * p[0])
    return [p[k] * c + cross[k] * s + axis[k] * d * (1 - c) for k in range(3)]


def transform_misfit(text, before, after):
    """The largest distance from a corner of Before, placed by the
    Transform node in Text as a VRML browser places its children, to the
    nearest corner of After."""
    rotation = numbers_after(text, "rotation", 4)
    translation = numbers_after(text, "translation", 3)
    if rotation is None or translation is None:
        return float("inf")
    length = math.sqrt(sum(v * v for v in rotation[:3])) or 1.0
    axis = [v / length for v in rotation[:3]]
    placed = [[a + t for a, t in zip(rotate(axis, rotation[3], p), translation)] for p in before]
    return max(min(math.dist(p, q) for q in after) for p in placed)


def box_corners(box):
    return [(box[3 * i], box[1 + 3 * j], box[2 + 3 * k]) for i in (0, 1) for j in (0, 1) for k in (0, 1)]


def main():
    return main_in_work_folder("wb_savemodel_links_e2e_", run)


def run(program, work):
    f, start = command_starts(program, work)
    for name, box in (("first.stl", FIRST), ("second.stl", SECOND), ("third.stl", THIRD)):
        open(f(name), "wb").write(binary_stl(box_facets(*box)))

    def transform(after, settings):
        return ["select " + after, "insert OTransform", "set ComboBoxType 0"] + ["set " + s for s in settings] + ["ok"]

    # Model 1 and 2 of file sources, Model 3 opened.
    commands = ["open-source " + f("first.stl"), "wait-view", "wait-splash", "answer no", "open-source " + f("second.stl"),
                "wait-view", "answer no", "open " + f("third.stl"), "wait-view"]
    commands += transform("Model 2", ["EditXTrans 5"])
    commands += transform("Transform 1", ["EditCRot 90"])
    commands += transform("Transform 2", ["EditYTrans 3", "EditARot 30"])
    commands += ["select Transform 3", "insert OSaveModel", "set ChBoxOverWrite 1", "set EditFileName " + f("moved.stl"),
                 "ok"]
    commands += ["select Save Model 1", "insert OSaveModel", "set ChBoxOverWrite 1", "set EditFileName " + f("out.wrl"),
                 "link Model 1", "link Model 2", "link Model 1", "link Model 3", "link Transform 1", "link Transform 2",
                 "link Transform 3", "set TC1 2", "control-state " + f("links.txt") + " ListBoxVRMLmodels",
                 "control-state " + f("transforms.txt") + " ListBoxVRMLTransforms",
                 "save-form-png " + f("links.png"), "ok"]
    commands += ["save-tree " + f("tree.qvm")]
    output = start("first", commands)
    check("Unable to" not in output, "no step failed")
    keep_shots(f, ["links.png"])
    check(os.path.exists(f("links.png")), "the form with its links was pictured")
    for name, wanted in (("links.txt", MODELS), ("transforms.txt", TRANSFORMS)):
        check(listed(f(name)) == wanted, "%s lists %s (%s)" % (name, wanted, listed(f(name))))
    if not check(os.path.exists(f("out.wrl")) and os.path.exists(f("moved.stl")), "out.wrl and moved.stl written"):
        return
    moved = stl_corners(f("moved.stl"))
    check(max(min(math.dist(p, q) for q in box_corners(SECOND)) for p in moved) > 1.0, "the transforms moved the box")

    def check_models_and_transform(path, models):
        ok, text, errors = classic(path)
        check(ok, "tovrmlx3d reads %s (%s)" % (os.path.basename(path), errors.strip()))
        check("facetModel" not in text, "%s holds no facetModel" % os.path.basename(path))
        for caption, box in models:
            bounds = shape_bounds(node_text(text, caption.replace(" ", "_")))
            check(bounds is not None and max(abs(a - b) for a, b in zip(bounds, box)) < 1e-4,
                  "%s holds %s as it stands in the tree (%s)" % (os.path.basename(path), caption, bounds))
        misfit = transform_misfit(node_text(text, "transform") or "", box_corners(SECOND), moved)
        check(misfit < 1e-3, "the transform of %s is T3 x T2 x T1 (misfit %.4g)" % (os.path.basename(path), misfit))
        return text

    check_models_and_transform(f("out.wrl"), list(zip(MODELS, (FIRST, SECOND, THIRD))))

    # Reopened: the links come back from the record and write the same file.
    os.rename(f("out.wrl"), f("out-first.wrl"))
    start("second", ["open-tree " + f("tree.qvm"), "wait-view", "expand-all", "edit Save Model 2",
                     "control-state " + f("links-again.txt") + " ListBoxVRMLmodels",
                     "control-state " + f("transforms-again.txt") + " ListBoxVRMLTransforms", "rebuild", "cancel",
                     "edit Save Model 2", "set EditFileName " + f("info.wrl"), "set chboxSaveModel 0",
                     "set chboxVRMLforDimensions 1", "ok", "save-tree " + f("tree2.qvm")])
    for name, wanted in (("links-again.txt", MODELS), ("transforms-again.txt", TRANSFORMS)):
        check(listed(f(name)) == wanted, "reopened, %s lists %s (%s)" % (name, wanted, listed(f(name))))
    if check(os.path.exists(f("out.wrl")), "the reopened tree's rebuild wrote out.wrl"):
        if open(f("out.wrl"), "rb").read() == open(f("out-first.wrl"), "rb").read():
            check(True, "the reopened tree writes a byte-equal out.wrl")
        else:
            check_models_and_transform(f("out.wrl"), list(zip(MODELS, (FIRST, SECOND, THIRD))))
    if check(os.path.exists(f("info.wrl")), "info.wrl was written"):
        ok, text, errors = classic(f("info.wrl"))
        check(ok, "tovrmlx3d reads info.wrl (%s)" % errors.strip())
        check("DEF lastInfo" in text and "DEF transform" in text, "info.wrl holds lastInfo and the transform")
        check("Shape" not in text, "info.wrl holds no model")


if __name__ == "__main__":
    sys.exit(main())
