#!/usr/bin/python3
"""End to end: the surface tool edition (24) turns a scanned point cloud into
a closed surface in the real program.

A first start scans our scan-server simulator's sphere (radius 10) all round,
the head swung onto both ends, and writes the scan's points as a PTS file (a
plain point file: no point quality). A second start, "workbench --edition
24", opens the shipped "SurfaceToolTree.qvm": Open Point Cloud reads the PTS
file through the input's own editor (the open dialog answers it), and Save
right after it runs the remove-selection and surface steps before the save
dialog (the gauge labels show both, in order) and writes the STL. Surface
pressed then rebuilds nothing: no second "Creating Surface", every model as
it was. The view shows the cloud once open and the surface once saved. The
STL: admesh counts no open edge, Open3D calls it edge-manifold without
boundary and watertight, and every vertex lies within 0.1 of the
simulator's sphere. The windows are kept as pictures (WB_SCREENSHOT_DIR).

Usage: surface_tool_e2e.py PATH/TO/workbench PATH/TO/scanserver-sim
"""

import os
import re
import subprocess
import sys

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "scanner", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "editing", "e2e"))
import scan_e2e_support as support  # noqa: E402
from editing_e2e import admesh_figure  # noqa: E402
from workbench_e2e import read_png  # noqa: E402

check = support.check

# Open3D's Python bindings are Debian's, which another interpreter on the
# path may not see.
SYSTEM_PYTHON = "/usr/bin/python3"
SEQUENCE = "Server\\Swing\\All sides PreScan.txt"

OPEN3D_CHECK = r"""
import sys
import numpy as np
import open3d as o3d
mesh = o3d.io.read_triangle_mesh(sys.argv[1])
# An STL repeats each corner per facet.
mesh.merge_close_vertices(1e-6)
sphere = o3d.io.read_triangle_mesh(sys.argv[2])
scene = o3d.t.geometry.RaycastingScene()
scene.add_triangles(o3d.t.geometry.TriangleMesh.from_legacy(sphere))
vertices = o3d.core.Tensor(np.asarray(mesh.vertices), dtype=o3d.core.Dtype.Float32)
print(int(mesh.is_edge_manifold(allow_boundary_edges=False)), int(mesh.is_watertight()),
      float(scene.compute_distance(vertices).numpy().max()))
"""


def read(path):
    return open(path, errors="replace").read() if os.path.exists(path) else ""


def button(skin, name):
    """(enabled) of a process button in a skin-text, None without it."""
    found = re.search(r"^button %s visible=\d enabled=(\d)" % name, skin, re.M)
    return None if found is None else found.group(1) == "1"


def scan_all_round(session, simulator):
    """A first start scans the sphere all round (level views and the head
    swung onto both ends) and writes the scan's points as scan.pts."""
    f = session.f
    open(f("sphere.stl"), "wb").write(support.e2e.binary_stl(support.e2e.sphere_facets(10.0, 48, 96)))
    sim = subprocess.Popen([simulator, "--port", "0", "--mesh", f("sphere.stl"), "--seed", "5", "--log", f("sim.log"),
                            "--swing-axis"], stdout=subprocess.PIPE, encoding="utf-8", errors="replace")
    try:
        port = int(sim.stdout.readline())
        support.fetch_calibration(port, f("Calibration.xml"))
        session.run_script(["wait-activation", "new-document", "add-scan-feature", "scan-server 127.0.0.1 %d" % port,
                            "edit Scan 1", "set ChBoxExtendedScanData 1", "set Edit_SequenceFile " + SEQUENCE,
                            "scan-start", "wait-scan-state 5", "expand-all", "select Scan 1", "insert OSaveModel",
                            "set EditFileName " + f("scan.pts"), "ok", "save-tree " + f("scan.qvm"), "quit"],
                           timeout=400)
    finally:
        sim.terminate()
        sim.wait()
    session.check_script_ran()


def model_pixels(path):
    """The drawn (grey, not white) pixels in the middle of a window picture,
    where the view shows the models."""
    if not os.path.exists(path):
        return 0
    width, height, rows = read_png(path)
    return sum(1 for row in rows[height // 4:3 * height // 4] for p in row[width // 4:3 * width // 4]
               if max(p[:3]) < 200 and max(p[:3]) - min(p[:3]) < 30)


def check_surface(session, stl):
    report = subprocess.run(["admesh", stl], capture_output=True, text=True).stdout
    # admesh's first column counts the file as read, before its own repair.
    open_edges = sum(int(line.split()[2]) * int(line.split(":")[1].split()[0]) for line in report.splitlines()
                     if line.startswith("Facets with ") and "disconnected edge" in line)
    facets = admesh_figure(report, "Number of facets")
    check(facets > 1000, "the surface has facets (%d)" % facets)
    check(open_edges == 0, "admesh finds no open edge (%d):\n%s" % (open_edges, report[report.find("Number of"):][:600]))
    if not os.path.exists(SYSTEM_PYTHON):
        return
    result = subprocess.run([SYSTEM_PYTHON, "-c", OPEN3D_CHECK, stl, session.f("sphere.stl")], capture_output=True,
                            text=True)
    if not check(result.returncode == 0, "Open3D reads the surface: " + result.stderr[-400:]):
        return
    manifold, watertight, distance = result.stdout.split()
    check(manifold == "1", "Open3D calls the surface edge-manifold, no edge left open")
    check(watertight == "1", "Open3D calls the surface watertight")
    check(float(distance) <= 0.1, "every vertex lies within 0.1 of the scanned sphere (%s)" % distance)


def run(program, simulator, work):
    session = support.Session(program, work)
    f = session.f
    scan_all_round(session, simulator)
    if not check(os.path.exists(f("scan.pts")), "the scan was written as a PTS file"):
        return
    shots = ["surface_start.png", "surface_opened.png", "surface_saved.png"]
    session.run_script(["dialog-answer - file=" + f("scan.pts"), "dialog-answer - file=" + f("surface.stl"),
                        "wait-activation", "new-document", "wait 1500",
                        "skin-text " + f("start.txt"), "save-window-png " + f(shots[0]),
                        "skin-click btnOpen", "wait 1500", "skin-text " + f("opened.txt"),
                        "zoom-all", "wait 500", "save-window-png " + f(shots[1]),
                        "skin-click btnSave", "wait 1500", "gauge-labels " + f("saved-labels.txt"),
                        "tree-models " + f("saved-models.txt"),
                        "zoom-all", "wait 500", "save-window-png " + f(shots[2]),
                        "skin-click btnFinal", "wait 1500", "gauge-labels " + f("again-labels.txt"),
                        "tree-models " + f("again-models.txt"), "quit"],
                       timeout=600, options=["--edition", "24"])
    session.check_script_ran()
    session.keep_pictures("surface_tool_", shots)
    start = read(f("start.txt"))
    check(button(start, "btnOpen") is True, "Open Point Cloud is enabled at the start")
    check(button(start, "btnSave") is False, "Save is not enabled at the start")
    check(button(read(f("opened.txt")), "btnSave") is True, "Save is enabled once the cloud is open")
    check("Incompatible" not in session.output, "the shipped tree binds every item")
    # The input's branch holds the whole chain: folded, it would hide the
    # cloud and the surface.
    cloud, surface = model_pixels(f(shots[1])), model_pixels(f(shots[2]))
    check(cloud > 3000, "the view shows the opened cloud (%d pixels)" % cloud)
    check(surface > 30000, "the view shows the surface (%d pixels)" % surface)
    labels = [line for line in read(f("saved-labels.txt")).splitlines() if line]
    print("gauge labels: %s" % labels)
    check("Remove Selection" in labels and "Creating Surface" in labels and
          labels.index("Remove Selection") < labels.index("Creating Surface"),
          "Save ran the remove-selection step, then the surface")
    again = [line for line in read(f("again-labels.txt")).splitlines() if line]
    check(again.count("Creating Surface") == labels.count("Creating Surface") == 1,
          "a second Surface rebuilds nothing (%s)" % again)
    check(read(f("again-models.txt")) == read(f("saved-models.txt")), "and leaves every model as it was")
    if check(os.path.exists(f("surface.stl")), "Save wrote the surface"):
        check_surface(session, f("surface.stl"))


def main():
    return support.main("wb_surface_tool_e2e_", run)


if __name__ == "__main__":
    sys.exit(main())
