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

A batch run on the dense ASC scan of the test last clicks the steps 3 to 9:
the scan is reduced, its bottom curve found, triangulated into a mesh, the
artefacts removed and the areas smoothed, each step writing its own model
node, and the top cut's first three balls are placed from pick rays that
the test computes from the model the cut works on (at the leg, below its
top, from the back of the heel and from either side).

Usage: last_scan_e2e.py workbench last_fixture_maker
"""

import os
import re
import time
import shutil
import subprocess
import sys
import tempfile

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
    clicks the balls: from behind the heel and from either side. The leg is
    the end where the top rises most along the length; the bottom is the
    side that stays flat."""
    lo = min(p[0] for p in points)
    hi = max(p[0] for p in points)
    bins = 20
    best = None
    for axis in (1, 2):
        for sign in (1, -1):
            tops = [None] * bins
            for p in points:
                k = min(bins - 1, int((p[0] - lo) / (hi - lo) * bins))
                h = sign * p[axis]
                tops[k] = h if tops[k] is None else max(tops[k], h)
            found = [t for t in tops if t is not None]
            spread = max(found) - min(found)
            if best is None or spread > best[0]:
                best = (spread, axis, sign, tops.index(max(found)) < bins / 2)
    _, up, sign, heel_low = best
    side = 3 - up
    level = max(sign * p[up] for p in points) - below
    ring = [p for p in points if abs(sign * p[up] - level) < 0.4]
    centre = [sum(p[k] for p in ring) / len(ring) for k in range(3)]
    back = [-1.0 if heel_low else 1.0, 0.0, 0.0]
    across = [0.0, 0.0, 0.0]
    across[side] = 1.0
    rays = []
    for d in (back, across, [-x for x in across]):
        origin = [centre[k] + 40 * d[k] for k in range(3)]
        rays.append("%.5f %.5f %.5f %.5f %.5f %.5f" % tuple(origin + [-x for x in d]))
    return rays


def models(path):
    """Model node -> (vertices, facets) of a tree-models file."""
    rows = (line.split("\t") for line in read(path).splitlines())
    return {row[0]: (int(row[1]), int(row[2])) for row in rows if len(row) == 3}


def batch_steps(session):
    """The ASC scan through the steps 3 to 9 of a batch run."""
    tree = session.f("tree_steps.qvm")
    shutil.copy(template(session), tree)
    job = session.f("job_steps.txt")
    with open(job, "w", newline="") as f:
        f.write("TREEPATH=%s\r\nINPUTMODELPATH=%s\r\nOUTPUTMODELPATH=%s\r\nTRANSFORMPATH=%s\r\nSHOESIZE=40\r\n"
                "ToeSpringUnknown=yes\r\nTOESPRING=15\r\nHEELSPRING=35\r\n"
                % (tree, session.f("last_scan.asc"), session.f("out.wrl"), session.f("transform.wrl")))
    steps = ["btnSorvikReduce", "btnSorvikSplineExtract1", "btnSorvikTriangulate", "btnSorvikDecimate",
             "btnSorvikRemoveArtefacts", "btnSorvikSmooth", "btnSorvikLastTopCut"]
    lines = ["wait-activation", "wait 2000"]
    for index, step in enumerate(steps):
        lines += ["skin-click " + step, "wait 1000", "save-window-png " + session.f("step%d.png" % (index + 3))]
    lines += ["tree-models " + session.f("steps_models.txt"),
              "tree-model-save %s Selection2Out" % session.f("top_in.wrl"),
              "wait-file " + session.f("balls.txt"), "top-cut-balls " + session.f("balls.txt"),
              "save-window-png " + session.f("step9_balls.png"), "quit"]

    def drive(process):
        # The rays come from the model the cut works on, once it is saved.
        path = session.f("top_in.wrl")
        deadline = time.time() + 240
        while time.time() < deadline and process.poll() is None:
            if "IndexedFaceSet" in read(path) and read(path).rstrip().endswith("}"):
                break
            time.sleep(0.5)
        rays = top_cut_rays(last_e2e_support.vrml_points(path).tolist()) if "IndexedFaceSet" in read(path) else []
        with open(session.f("balls.tmp"), "w") as f:
            f.write("\n".join(rays) + "\n")
        os.replace(session.f("balls.tmp"), session.f("balls.txt"))

    session.run_script(lines, options=["--edition", "7", "-i", job], timeout=480, drive=drive)
    session.check_script_ran()
    check("No points" not in session.output, "the tree's load runs no step on the unread scan")
    check("Unable" not in session.output, "no step failed")
    found = models(session.f("steps_models.txt"))
    reduced = found.get("ReduceOut", (0, 0))[0]
    check(0 < reduced < found.get("ScaleOut", (0, 0))[0], "the scan was reduced (got %r)" % (found.get("ReduceOut"),))
    mesh = found.get("TriangulateOut", (0, 0))
    check(mesh[0] > 0.9 * reduced and mesh[1] > 1.8 * mesh[0], "the reduced scan was meshed (got %r)" % (mesh,))
    for node in ("Decimate1Out", "RemoveArtefactsOut", "SmoothOut", "Selection2Out"):
        check(found.get(node, (0, 0))[1] > 0, "%s holds the mesh (got %r)" % (node, found.get(node)))
    session.keep_pictures("last_scan_", ["step%d.png" % i for i in range(3, 10)] + ["step9_balls.png"])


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
        batch_steps(session)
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
