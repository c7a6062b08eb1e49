#!/usr/bin/python3
"""End to end: the difference map operation in the real program, driven by
its test-only command script.

A ball of radius 10 and a reference ball of radius 10.3 come in as model
nodes of file sources. "Difference map" is inserted behind the ball, the
reference node dropped on it, and Apply colours the ball; Bands and Use
texture are ticked and applied again, a picture of the view is captured
into a PNG file (it shows the map's colours, not the grey of a plain model),
a capture into a folder that does not exist says "Unable to save image ",
"Use OpenGL 2D window" puts the colour scale inside the view, and the tree
is saved. The record's 72-byte block is the one the tree file
format lays out from the form's values. A second start opens the tree: the
form's values and the statistics come back after its rebuild. A start in
the last-compare edition (12) as a normal user shows the compact panel
alone, the form 60 pixels right of the view's left edge and its bottom 30
pixels below the view's.

Usage: diff_map_e2e.py PATH/TO/workbench
"""

import os
import struct
import subprocess
import sys

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "editing", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "app", "e2e"))
from editing_e2e import command_starts, main_in_work_folder  # noqa: E402
from workbench_e2e import binary_stl, check, keep_shots, program_copy, read_png, sphere_facets  # noqa: E402


def diff_map_record(tree):
    """The first record of group 3, code 10 (the difference map), or None."""
    for start in range(len(tree) - 12):
        valid, length, group, code = struct.unpack("<HIHH", tree[start:start + 10])
        if valid == 1 and group == 3 and code == 10 and length == 288 + 224 and start + length <= len(tree):
            return tree[start:start + length]
    return None


def coloured_pixels(path, from_x=0.0):
    """Pixels of a PNG far from grey (a channel at least 60 above another),
    right of the fraction From_x of its width."""
    width, _, rows = read_png(path)
    return sum(1 for row in rows for (r, g, b) in row[int(width * from_x):] if max(r, g, b) - min(r, g, b) > 60)


def value(path):
    """The value control-state wrote for a control."""
    return float(open(path).read().split("\n")[1])


def main():
    return main_in_work_folder("wb_diff_map_e2e_", run)


def run(program, work):
    f, start = command_starts(program, work, seconds=600)
    open(f("ball.stl"), "wb").write(binary_stl(sphere_facets(10.0, 24, 48)))
    open(f("reference.stl"), "wb").write(binary_stl(sphere_facets(10.3, 48, 96)))
    sources = ["open-source " + f("ball.stl"), "wait-view", "wait-splash", "answer no",
               "open-source " + f("reference.stl"), "wait-view"]
    commands = sources + [
        "select Model 1", "insert ODiffMap", "link Model 2",
        "set EditMaxDist 1", "set EditAcceptDist 0.05", "set EditBands 4", "apply", "wait 300",
        # The larger reference would hide the ball.
        "shown Model 2 0", "wait 300",
        "control-state " + f("references.txt") + " ListBoxReferenceModels",
        "control-state " + f("mean.txt") + " EditMean", "control-state " + f("rms.txt") + " EditRMS",
        "set chboxBand 1", "set CheckBoxUseTexture 1", "apply", "wait 300",
        "save-form-png " + f("diff-map-form.png"), "save-window-png " + f("diff-map-window.png"),
        "set TC1 2", "set EditImageCapture " + f("capture.png"), "click ImageCaptureButton",
        "set EditImageCapture " + f("no-such-folder/capture.png"), "click ImageCaptureButton",
        "wait-message 5000 Unable to save image", "click chboxUse2DWindow", "wait 300",
        # A capture with the scale inside the view takes it along and leaves it there.
        "set EditImageCapture " + f("capture-in-view.png"), "click ImageCaptureButton", "wait 300",
        "save-view-png " + f("in-view.png"), "click chboxUse2DWindow", "set TC1 0", "ok", "save-tree " + f("tree.qvm")]
    output = start("first", commands)
    check("Unable to create difference map" not in output, "the rebuild raised no message")
    keep_shots(f, ["diff-map-form.png", "diff-map-window.png", "capture.png", "capture-in-view.png", "in-view.png"])
    references = open(f("references.txt")).read().split("\n")[1:-1] if os.path.exists(f("references.txt")) else None
    check(references == ["Model 2"], "the dropped node is the reference (%s)" % references)
    if os.path.exists(f("mean.txt")):
        mean = value(f("mean.txt"))
        check(-0.31 < mean < -0.25, "the mean difference is about -0.3 (%s)" % mean)
    if check(os.path.exists(f("capture.png")), "the capture was saved"):
        check(coloured_pixels(f("capture.png")) > 2000, "the capture shows the map's colours (%s coloured pixels)"
              % coloured_pixels(f("capture.png")))
    if check(os.path.exists(f("in-view.png")), "the view with the scale inside was saved"):
        right = coloured_pixels(f("in-view.png"), 0.8) - coloured_pixels(f("capture.png"), 0.8)
        check(right > 300, "the colour scale shows inside the view, at its right (%s more coloured pixels)" % right)
    if check(os.path.exists(f("capture-in-view.png")), "the capture with the scale in the view was saved"):
        right = coloured_pixels(f("capture-in-view.png"), 0.8) - coloured_pixels(f("capture.png"), 0.8)
        check(right > 300, "the capture takes the scale along (%s more coloured pixels)" % right)
    if not check(os.path.exists(f("tree.qvm")), "the tree was saved"):
        return
    record = diff_map_record(open(f("tree.qvm"), "rb").read())
    if not check(record is not None, "the tree holds a difference map record"):
        return
    block = record[288:288 + 72]
    check(struct.unpack_from("<H", record, 10)[0] == 4, "the record is version 4")
    links = struct.unpack_from("<5i", block, 4)
    check(links[0] > 0 and links[1:] == (0, 0, 0, 0), "one reference link (%s)" % (links,))
    expected = bytearray(72)
    struct.pack_into("<i5iff", expected, 0, 0, *links, 0.05, 1.0)
    expected[32:36] = bytes([1, block[33], block[34], 0])
    struct.pack_into("<f", expected, 36, 1.0)
    struct.pack_into("<f", expected, 44, 4.0)
    struct.pack_into("<ifBB", expected, 52, 4, 0.3, 1, 0)
    struct.pack_into("<f", expected, 64, 1.0)
    expected[68] = 1
    check(bytes(block) == bytes(expected), "the block is the table's (%s / %s)" % (block.hex(), expected.hex()))

    again = ["open-tree " + f("tree.qvm"), "wait-view", "expand-all", "edit Difference map 1",
             "control-state " + f("references2.txt") + " ListBoxReferenceModels",
             "control-state " + f("mean2.txt") + " EditMean", "control-state " + f("bands2.txt") + " chboxBand",
             "shown Model 2 0", "wait 300", "save-window-png " + f("diff-map-reopened.png"), "cancel"]
    start("second", again)
    keep_shots(f, ["diff-map-reopened.png"])
    references = open(f("references2.txt")).read().split("\n")[1:-1] if os.path.exists(f("references2.txt")) else None
    check(references == ["Model 2"], "the reference came back (%s)" % references)
    if os.path.exists(f("mean.txt")) and os.path.exists(f("mean2.txt")):
        check(abs(value(f("mean2.txt")) - value(f("mean.txt"))) < 1e-4, "the statistics come back after the rebuild")
    check(os.path.exists(f("bands2.txt")) and value(f("bands2.txt")) == 1, "Bands came back")

    run_last_compare(program, os.path.join(work, "edition12"), f("tree.qvm"))


def run_last_compare(program, work, tree):
    # The edition's own skin starts with the saved tree ("-s"), whose items
    # it does not know; the difference map is opened from the tree.
    os.makedirs(work)
    executable, environment, f = program_copy(program, work)
    open(f("script.txt"), "w").write("\n".join([
        "wait-activation", "wait-view", "expand-all", "edit Difference map 1", "wait 300",
        "save-form-png " + f("diff-map-edition12.png"),
        "control-rect " + f("panel.txt") + " PanelSorvikSkinCompare", "view-rect " + f("view.txt"),
        "control-state " + f("advanced.txt") + " chboxUse2DWindow", "quit", ""]))
    result = subprocess.run([executable, "--edition", "12", "-s", tree, "--command-script", f("script.txt")],
                            cwd=work, env=environment, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=300)
    output = result.stdout.decode("utf-8", "replace")
    sys.stdout.write(output)
    check("] done, 0 failed" in output, "every command of the last-compare start ran")
    keep_shots(f, ["diff-map-edition12.png"])
    if not check(all(os.path.exists(f(n)) for n in ("panel.txt", "view.txt")), "the panel and the view were placed"):
        return
    px, py, pw, ph = (int(v) for v in open(f("panel.txt")).read().split())
    vx, vy, vw, vh = (int(v) for v in open(f("view.txt")).read().split())
    check(px == vx + 60 and py + ph == vy + vh + 30,
          "the panel sits at the view's bottom left (panel %s, view %s)" % ((px, py, pw, ph), (vx, vy, vw, vh)))
    check(open(f("advanced.txt")).read().split("\n")[1] == "1", "the scale goes into the view")


if __name__ == "__main__":
    sys.exit(main())
