#!/usr/bin/python3
"""End to end: the last-scan edition (7) in the real program.

An interactive start "-s TREE" with the shipped template tree: the process
toolbar's twelve buttons (names, hints, the load step hidden, the steps up
to "Open point cloud" enabled once the tree is loaded, no step clicked), the
two view toggles enabled, no warning about the tree.

Batch runs "-i FILE" that name the tree and the scan (INPUTMODELPATH): the
open and transformation steps are hidden, the scan is read at once; a mesh
hides "Reduce point cloud" and "Triangulate", a mesh that carries a feathCrv
hides "Find bottom curve" too, and an ASC point cloud shows all three. The
pictures are kept.

A batch run on the dense ASC scan of a tall test last (one whose leg
spreads more than its width) clicks the steps 3 to 10 and answers Yes at
the save question: the scan is reduced, put on its refined principal axes
(leg up along +Y, heel at the smaller X), its bottom curve found,
triangulated, the artefacts removed and the areas smoothed, each step
writing its own model node; the top cut's first three balls are placed from
pick rays that the test computes from the model the cut works on (at the
leg, below its top, from the back of the heel and from either side). The
program ends by itself; the batch file holds COMPLETED and the two springs
alone, admesh finds the saved last closed and consistently wound, and taken
back by the written transformation it lies on the test last below the cut
top (Open3D distances).

Usage: last_scan_e2e.py workbench last_fixture_maker
"""

import math
import os
import re
import time
import shutil
import subprocess
import sys
import tempfile

import numpy

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scanner", "e2e"))
import scan_e2e_support as support  # noqa: E402
import last_e2e_support  # noqa: E402

check = support.check
e2e = support.e2e

# Name, hint, visible and enabled once the tree is loaded (step 1 current,
# its reach step 2).
BUTTONS = [
    ("btnSorvikOpen", "Open point cloud", 1, 1),
    ("btnSorvikReduce", "Reduce point cloud", 1, 0),
    ("btnSorvikSplineExtract1", "Find bottom curve", 1, 0),
    ("btnSorvikTriangulate", "Triangulate", 1, 0),
    ("btnSorvikDecimate", "Decimate", 1, 0),
    ("btnSorvikRemoveArtefacts", "Remove artefacts", 1, 0),
    ("btnSorvikSmooth", "Smooth", 1, 0),
    ("btnSorvikLastTopCut", "Cut top part", 1, 0),
    ("btnSorvikSave", "Save model", 1, 0),
    ("btnSorvikSaveTransform", "Save transformation", 1, 0),
    ("btnSorvikLoadTree", "Load tree", 0, 0),
    ("btnSorvikSaveTree", "Save tree", 1, 1),
]


def read(path):
    return open(path, encoding="utf-8", errors="replace").read() if os.path.exists(path) else ""


def buttons(skin_text):
    """Name -> (visible, enabled, down, hint) of the skin-text's buttons."""
    found = {}
    for m in re.finditer(r'^button (\S+) visible=(\d) enabled=(\d) down=(\d).*hint="([^"]*)"', skin_text, re.M):
        found[m.group(1)] = (int(m.group(2)), int(m.group(3)), int(m.group(4)), m.group(5))
    return found


def template(session):
    return os.path.join(session.folder, "Trees", "LastScanTree.qvm")


def interactive_run(session):
    session.run_script(["wait-activation", "wait 1000", "skin-text " + session.f("skin.txt"),
                        "save-window-png " + session.f("interactive.png"), "quit"],
                       options=["--edition", "7", "-s", template(session)])
    session.check_script_ran()
    found = buttons(read(session.f("skin.txt")))
    for name, hint, visible, enabled in BUTTONS:
        got = found.get(name)
        check(got is not None and got[:2] == (visible, enabled) and got[3] == hint,
              "%s shown %d, enabled %d, hint %r (got %r)" % (name, visible, enabled, hint, got))
    check(all(got[2] == 0 for got in found.values() if got[0] == 1 and got is not None
              and not got[3].startswith("Show") and not got[3].startswith("View")),
          "no step button is down: the start clicks no step")
    for view in ("btnSorvikViewSplines", "btnSorvikViewDetails"):
        check(found.get(view, (0, 0))[1] == 1, view + " is enabled")
    check("Incompatible" not in session.output, "the template tree binds every item")
    session.keep_pictures("last_scan_", ["interactive.png"])


def batch_open(session, name, scan, hidden):
    tree = session.f("tree_%s.qvm" % name)
    shutil.copy(template(session), tree)
    job = session.f("job_%s.txt" % name)
    with open(job, "w", newline="") as f:
        f.write("TREEPATH=%s\r\nINPUTMODELPATH=%s\r\nSHOESIZE=40\r\n" % (tree, scan))
    skin_file = session.f("skin_%s.txt" % name)
    session.run_script(["wait-activation", "wait 2000", "skin-text " + skin_file,
                        "save-window-png " + session.f("opened_%s.png" % name), "quit"],
                       options=["--edition", "7", "-i", job])
    session.check_script_ran()
    found = buttons(read(skin_file))
    for button in ("btnSorvikOpen", "btnSorvikSaveTransform", "btnSorvikLoadTree", "btnSorvikSaveTree"):
        check(found.get(button, (1,))[0] == 0, "%s: %s hidden in a batch run" % (name, button))
    for button in ("btnSorvikReduce", "btnSorvikTriangulate", "btnSorvikSplineExtract1"):
        want = 0 if button in hidden else 1
        check(found.get(button, (-1,))[0] == want,
              "%s: %s shown %d (got %r)" % (name, button, want, found.get(button)))
    check("Incompatible" not in session.output, name + ": no warning about the tree")
    session.keep_pictures("last_scan_", ["opened_%s.png" % name])


def top_cut_rays(points, below=2.5):
    """Three horizontal pick rays at the leg, Below under its top, as a user
    clicks the balls: from behind the heel and from either side. The scan
    lies as the principal-axes step puts it: heel at the smaller X, the leg
    up along +Y, the width along Z."""
    level = max(p[1] for p in points) - below
    ring = [p for p in points if abs(p[1] - level) < 0.4]
    centre = [sum(p[k] for p in ring) / len(ring) for k in range(3)]
    rays = []
    for d in ([-1.0, 0.0, 0.0], [0.0, 0.0, 1.0], [0.0, 0.0, -1.0]):
        origin = [centre[k] + 40 * d[k] for k in range(3)]
        rays.append("%.5f %.5f %.5f %.5f %.5f %.5f" % tuple(origin + [-x for x in d]))
    return rays


def models(path):
    """Model node -> (vertices, facets) of a tree-models file."""
    rows = (line.split("\t") for line in read(path).splitlines())
    return {row[0]: (int(row[1]), int(row[2])) for row in rows if len(row) == 3}


def vrml_transform(path):
    """The 4 x 4 matrix of the first Transform node of a VRML file (rotation
    about an axis, then the translation), None without one."""
    text = read(path)
    at = text.find("Transform")
    if at < 0:
        return None
    rotation = re.search(r"rotation\s+(\S+)\s+(\S+)\s+(\S+)\s+(\S+)", text[at:])
    translation = re.search(r"translation\s+(\S+)\s+(\S+)\s+(\S+)", text[at:])
    m = numpy.identity(4)
    if rotation:
        x, y, z, a = (float(v) for v in rotation.groups())
        axis = numpy.array([x, y, z])
        if numpy.linalg.norm(axis) > 0:
            x, y, z = axis / numpy.linalg.norm(axis)
            c, s, t = math.cos(a), math.sin(a), 1 - math.cos(a)
            m[:3, :3] = [[t * x * x + c, t * x * y - s * z, t * x * z + s * y],
                         [t * x * y + s * z, t * y * y + c, t * y * z - s * x],
                         [t * x * z - s * y, t * y * z + s * x, t * z * z + c]]
    if translation:
        m[:3, 3] = [float(v) for v in translation.groups()]
    return m


def batch_run(session, fixture):
    """The dense ASC scan of the tall test last (its files in Fixture)
    through the steps 3 to 10 of a batch run, Yes at the save question."""
    tree = session.f("tree_steps.qvm")
    shutil.copy(template(session), tree)
    job = session.f("job_steps.txt")
    output, transform = session.f("out.stl"), session.f("transform.wrl")
    with open(job, "w", newline="") as f:
        f.write("TREEPATH=%s\r\nINPUTMODELPATH=%s\r\nOUTPUTMODELPATH=%s\r\nTRANSFORMPATH=%s\r\nSHOESIZE=40\r\n"
                "ToeSpringUnknown=yes\r\nTOESPRING=15\r\nHEELSPRING=35\r\n"
                % (tree, os.path.join(fixture, "last_scan.asc"), output, transform))
    steps = ["btnSorvikReduce", "btnSorvikSplineExtract1", "btnSorvikTriangulate", "btnSorvikDecimate",
             "btnSorvikRemoveArtefacts", "btnSorvikSmooth", "btnSorvikLastTopCut"]
    lines = ["wait-activation", "wait 2000"]
    for index, step in enumerate(steps):
        lines += ["skin-click " + step, "wait 1000", "save-window-png " + session.f("step%d.png" % (index + 3))]
    lines += ["tree-models " + session.f("steps_models.txt"),
              "tree-model-save %s Selection2Out" % session.f("top_in.wrl"),
              "wait-file " + session.f("balls.txt"), "top-cut-balls " + session.f("balls.txt"),
              "save-window-png " + session.f("step9_balls.png"),
              "skin-click btnSorvikSave", "wait 1000", "save-window-png " + session.f("step10.png"),
              "click btnSorvikSkinYes", "wait-terminate 240000"]

    def drive(process):
        # The rays come from the model the cut works on, once it is saved.
        path = session.f("top_in.wrl")
        deadline = time.time() + 400
        while time.time() < deadline and process.poll() is None:
            if "IndexedFaceSet" in read(path) and read(path).rstrip().endswith("}"):
                break
            time.sleep(0.5)
        rays = top_cut_rays(last_e2e_support.vrml_points(path).tolist()) if "IndexedFaceSet" in read(path) else []
        with open(session.f("balls.tmp"), "w") as f:
            f.write("\n".join(rays) + "\n")
        os.replace(session.f("balls.tmp"), session.f("balls.txt"))

    session.run_script(lines, options=["--edition", "7", "-i", job], timeout=900, drive=drive)
    session.check_script_ran()
    check("No points" not in session.output, "the tree's load runs no step on the unread scan")
    check("Unable" not in session.output and "Place 4" not in session.output, "no step failed")
    found = models(session.f("steps_models.txt"))
    reduced = found.get("ReduceOut", (0, 0))[0]
    check(0 < reduced < found.get("ScaleOut", (0, 0))[0], "the scan was reduced (got %r)" % (found.get("ReduceOut"),))
    mesh = found.get("TriangulateOut", (0, 0))
    check(mesh[0] > 0.9 * reduced and mesh[1] > 1.8 * mesh[0], "the reduced scan was meshed (got %r)" % (mesh,))
    for node in ("Decimate1Out", "RemoveArtefactsOut", "SmoothOut", "Selection2Out"):
        check(found.get(node, (0, 0))[1] > 0, "%s holds the mesh (got %r)" % (node, found.get(node)))
    # The principal axes put the last as the last forms take it: the leg
    # (the highest points) up along +Y over the heel at the smaller X.
    if "IndexedFaceSet" in read(session.f("top_in.wrl")):
        p = last_e2e_support.vrml_points(session.f("top_in.wrl"))
        top = p[p[:, 1].argmax()]
        check(top[1] > -p[:, 1].min() and top[0] < p[:, 0].mean(),
              "the aligned scan stands with its leg up over the heel (top point %r, lowest y %.3f)"
              % (top.tolist(), p[:, 1].min()))
    written = read(job).splitlines()
    check(written == ["COMPLETED=YES", "TOESPRING=15", "HEELSPRING=35"],
          "the batch file holds COMPLETED, TOESPRING and HEELSPRING alone (got %r)" % written)
    check(os.path.exists(transform), "the transformation file was written")
    check(os.path.exists(output), "the last was saved")
    if os.path.exists(output):
        admesh = subprocess.run(["admesh", output], capture_output=True, text=True).stdout
        for label in ("Edges fixed", "Facets added", "Facets reversed", "Backwards edges", "Normals fixed"):
            line = [x for x in admesh.splitlines() if x.strip().startswith(label)]
            check(line and line[0].split()[-1] == "0", "admesh: %s 0 (%s)" % (label, line))
        parts = re.search(r"Number of parts\s*:\s*(\d+)", admesh)
        check(parts is not None and parts.group(1) == "1", "admesh: one part")
        m = vrml_transform(transform)
        if check(m is not None, "the transformation file holds a transform"):
            # The saved last, taken back by the written transformation, lies
            # on the test last below the cut top.
            t = last_e2e_support.stl_triangles(output).reshape(-1, 3)
            back = (numpy.linalg.inv(m) @ numpy.c_[t, numpy.ones(len(t))].T).T[:, :3]
            points = numpy.unique(back, axis=0)
            last = last_e2e_support.vrml_triangles(os.path.join(fixture, "last.wrl"))
            below = points[points[:, 1] < last[:, :, 1].max() - 5]
            d = last_e2e_support.open3d_distances(last, below)
            check(len(below) > 1000 and float(d.max()) < 0.2,
                  "the saved last lies on the test last below its top (%d points, worst %.4f)"
                  % (len(below), float(d.max()) if len(d) else -1))
    session.keep_pictures("last_scan_", ["step%d.png" % i for i in range(3, 11)] + ["step9_balls.png"])


def main():
    program = os.path.abspath(sys.argv[1])
    work = tempfile.mkdtemp(prefix="wb_last_scan_e2e_")
    try:
        session = support.Session(program, work)
        made = subprocess.run([sys.argv[2], session.files], capture_output=True, text=True)
        check(made.returncode == 0, "the test last was made: " + made.stderr)
        interactive_run(session)
        batch_open(session, "mesh", session.f("last.wrl"), {"btnSorvikReduce", "btnSorvikTriangulate"})
        # The same mesh whose top curve is called feathCrv.
        feather = session.f("last_feather.wrl")
        open(feather, "w").write(read(session.f("last.wrl")).replace("DEF topCrv ", "DEF feathCrv "))
        batch_open(session, "feather", feather,
                   {"btnSorvikReduce", "btnSorvikTriangulate", "btnSorvikSplineExtract1"})
        batch_open(session, "cloud", session.f("last_side.asc"), set())
        # A last whose leg spreads more than its width, as the principal
        # axes need to stand it up, sampled about as densely as the plain one.
        tall = session.f("tall")
        made = subprocess.run([sys.argv[2], tall, "--height", "1.3", "--around", "512"], capture_output=True, text=True)
        if check(made.returncode == 0, "the tall test last was made: " + made.stderr):
            batch_run(session, tall)
    finally:
        if not e2e.FAILURES:
            shutil.rmtree(work, ignore_errors=True)
        else:
            print("kept for inspection: " + work)
    if e2e.FAILURES:
        print("%d check(s) failed" % len(e2e.FAILURES))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
