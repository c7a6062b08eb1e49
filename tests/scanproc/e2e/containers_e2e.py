#!/usr/bin/python3
"""End to end: from a scan to a closed mesh in the real program.

Our scan-server simulator, with a swing axis, scans a bumpy sphere of 20 mm
(radius 10, bulges of up to 20 %, noise 0.01 mm) as a lab scans a small body
all round: six level views, then three with the head swung down onto its
top and three swung up onto its bottom. The program (a temporary copy of
its program folder, on the X server this test runs under, driven by its
test-only command script) takes the scan with extended scan data, meshes it
with a triangulate container, closes its holes with a hole-close container
and writes the mesh through a Save Model step; then again with the largest
hole not skipped. Checked: the mesh is edge-manifold by Open3D; admesh
counts no open edges (a scan that sees every side triangulates to a closed
mesh, so no boundary is left for the hole closer to skip); CGAL's
Hausdorff distance between the whole mesh and the body is at most 3 noise
widths plus 0.05 mm both ways, and so is it away from the turntable's
axis; the view shows the mesh; both editors are pictured on every page.
The tree is saved before and after the change, and a second start that
opens it writes it again byte for byte.

Usage: containers_e2e.py PATH/TO/workbench PATH/TO/scanserver-sim PATH/TO/cgal_holes
"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scanner", "e2e"))
import scan_e2e_support as support  # noqa: E402

e2e = support.e2e
check = support.check
PYTHON = "/usr/bin/python3"
RADIUS, NOISE = 10.0, 0.01
LIMIT = 3 * NOISE + 0.05
TRIANGULATE_PAGES, HOLE_CLOSE_PAGES = 8, 3
SEQUENCE = "Server\\Swing\\All sides PreScan.txt"

# The body, and what Open3D says of a mesh file. Each is also written as OFF
# files for CGAL: whole, and without the two caps within 50 degrees of the
# turntable's axis (y). Level views alone meet those caps at a grazing angle
# only: their points are sparse, the reduction drops many of them and the
# mesh there lay some 0.7 mm off. The swung views see them face on; the
# figure away from the axis shows what the level views' region gives.
BAND = """
import numpy as np, open3d as o3d
def write_off(mesh, name):
    o3d.io.write_triangle_mesh(name + ".off", mesh, write_ascii=True)
    v, t = np.asarray(mesh.vertices), np.asarray(mesh.triangles)
    c = v[t].mean(axis=1)
    keep = np.abs(c[:, 1]) <= np.cos(np.radians(50)) * np.linalg.norm(c, axis=1)
    part = o3d.geometry.TriangleMesh(mesh.vertices, o3d.utility.Vector3iVector(t[keep]))
    part.remove_unreferenced_vertices()
    o3d.io.write_triangle_mesh(name + "-away.off", part, write_ascii=True)
"""
BODY = BAND + """
import sys
r = float(sys.argv[2])
mesh = o3d.geometry.TriangleMesh.create_sphere(radius=r, resolution=120)
v = np.asarray(mesh.vertices) / r
s = 1 + 0.12 * np.sin(4.3 * v[:, 0] + 0.4) * np.cos(3.7 * v[:, 1] - 0.3) + 0.08 * np.sin(5.9 * v[:, 2] + 1.1)
mesh.vertices = o3d.utility.Vector3dVector(v * (r * s)[:, None])
mesh.compute_triangle_normals()
o3d.io.write_triangle_mesh(sys.argv[1] + ".stl", mesh)
write_off(mesh, sys.argv[1])
"""
MESH = BAND + """
import sys
mesh = o3d.io.read_triangle_mesh(sys.argv[1] + ".stl")
mesh.merge_close_vertices(1e-6)
write_off(mesh, sys.argv[1])
print(len(mesh.triangles), int(mesh.is_edge_manifold(allow_boundary_edges=True)))
"""


def python(script, *args):
    said = subprocess.run([PYTHON, "-c", script] + list(args), capture_output=True, encoding="utf-8", errors="replace")
    if said.returncode != 0:
        sys.stdout.write(said.stderr)
    return said.stdout.split()


def admesh_open_edges(stl):
    """The open edges admesh counts on the file as read (its Original column)."""
    report = subprocess.run(["admesh", stl], capture_output=True, encoding="utf-8", errors="replace").stdout
    edges = 0
    for line in report.splitlines():
        if line.startswith("Facets with ") and "disconnected edge" in line:
            edges += int(line.split()[2]) * int(line.split(":")[1].split()[0])
    return edges


def run(program, simulator, work):
    cgal = os.path.abspath(sys.argv[3])
    session = support.Session(program, work)
    f = session.f
    python(BODY, f("body"), str(RADIUS))
    sim = subprocess.Popen([simulator, "--port", "0", "--mesh", f("body.stl"), "--noise", str(NOISE), "--seed", "5",
                            "--log", f("sim.log"), "--swing-axis"], stdout=subprocess.PIPE, encoding="utf-8", errors="replace")
    try:
        port = int(sim.stdout.readline())
        support.fetch_calibration(port, f("Calibration.xml"))
        pictures = []

        def pages(name, count):
            lines = []
            for page in range(count):
                pictures.append("%s-%d.png" % (name, page))
                lines += ["set PageControl %d" % page, "save-form-png " + f(pictures[-1])]
            return lines + ["set PageControl 0"]

        session.run_script(
            ["wait-activation", "new-document", "add-scan-feature", "scan-server 127.0.0.1 %d" % port,
             "edit Scan 1", "set ChBoxExtendedScanData 1", "set Edit_SequenceFile " + SEQUENCE, "scan-start",
             "wait-scan-state 5", "expand-all",
             "select Scan 1", "insert OTriangulateContainer", "set EditCalibFile " + f("Calibration.xml")] +
            pages("triangulate", TRIANGULATE_PAGES) +
            ["ok", "tree-model-save %s Model 2" % f("triangulated.stl"), "select Model 2",
             "insert OHoleCloseContainer"] + pages("holeclose", HOLE_CLOSE_PAGES) +
            ["ok", "select Model 3", "insert OSaveModel", "set EditFileName " + f("skipped.stl"), "ok",
             "save-tree " + f("containers.qvm"),
             "edit Extend and Close Holes 1", "set ChBoxSkipLargest 0", "ok",
             "edit Save Model 1", "set EditFileName " + f("closed.stl"), "ok",
             "zoom-all", "wait 300", "save-view-png " + f("view.png"), "save-window-png " + f("window.png"),
             "tree-text " + f("tree.txt"), "save-tree " + f("closed.qvm"), "quit"], timeout=800)
    finally:
        sim.terminate()
        sim.wait()
    session.keep_pictures("containers-e2e-", pictures + ["view.png", "window.png"])
    session.check_script_ran()
    if check(os.path.exists(f("tree.txt")), "the tree was listed"):
        tree = open(f("tree.txt")).read()
        check("Scan 1\n1\tModel 1\n0\tTriangulate Container 1\n0\tModel 2\n0\tExtend and Close Holes 1\n"
              "0\tModel 3\n0\tSave Model 1\n" in tree, "the containers follow the scan in the tree: %r" % tree)
    for name in pictures:
        check(os.path.exists(f(name)), "the editor page %s was pictured" % name)

    def hausdorff(*pairs):
        """CGAL's distance from A to B for each pair, the pairs at once."""
        runs = [subprocess.Popen([cgal, "distance", f(a + ".off"), f(b + ".off")], stdout=subprocess.PIPE, encoding="utf-8", errors="replace")
                for a, b in pairs]
        return [float(run.communicate()[0] or "inf") for run in runs]

    def mesh_checks(name, open_edges):
        if not check(os.path.exists(f(name + ".stl")), name + ".stl was written"):
            return False
        said = python(MESH, f(name))
        check(len(said) == 2 and int(said[0]) > 10000, "%s holds the mesh (%s facets)" % (name, said[:1]))
        check(said[1:] == ["1"], "%s is edge-manifold by Open3D" % name)
        edges = admesh_open_edges(f(name + ".stl"))
        check(open_edges(edges), "admesh's open edges of %s (%d)" % (name, edges))
        return True

    # Every side seen, the triangulation is closed already: the hole closer
    # finds no boundary, so there is none to skip.
    if check(os.path.exists(f("triangulated.stl")), "the triangulated mesh was written"):
        edges = admesh_open_edges(f("triangulated.stl"))
        check(edges == 0, "admesh counts no open edges on the triangulated mesh (%d)" % edges)
    mesh_checks("skipped", lambda edges: edges == 0)
    if mesh_checks("closed", lambda edges: edges == 0):
        parts = (("", "the whole mesh"), ("-away", "away from the axis"))
        pairs = []
        for part, _ in parts:
            pairs += [("closed" + part, "body"), ("body" + part, "closed")]
        distances = hausdorff(*pairs)
        for (part, label), there, back in zip(parts, distances[0::2], distances[1::2]):
            print("closed, %s: symmetric Hausdorff distance to the body %.4f mm (%.4f, %.4f)" %
                  (label, max(there, back), there, back))
            check(max(there, back) <= LIMIT, "%s lies within %.2f mm of the body both ways" % (label, LIMIT))
    if check(os.path.exists(f("view.png")), "the view was saved"):
        w, h, rows = e2e.read_png(f("view.png"))
        drawn = sum(1 for y in range(h // 4, 3 * h // 4) for x in range(w // 4, 3 * w // 4)
                    if not e2e.near(rows[y][x], e2e.BACKGROUND, 30))
        check(drawn > (w * h) // 8, "the mesh fills the view's middle (%d pixels)" % drawn)

    # Reopened, the tree holds every setting of both containers as it was
    # written. (The scan's points are not kept in a tree file, so there is
    # nothing to rebuild from.)
    session.run_script(["wait-activation", "open-tree " + f("closed.qvm"), "wait-view", "expand-all",
                        "edit Extend and Close Holes 1", "set PageControl 2", "save-form-png " + f("reopened.png"),
                        "cancel", "save-tree " + f("reopened.qvm"), "quit"])
    session.check_script_ran()
    session.keep_pictures("containers-e2e-", ["reopened.png"])
    if check(os.path.exists(f("reopened.qvm")), "the reopened tree was saved"):
        check(open(f("reopened.qvm"), "rb").read() == open(f("closed.qvm"), "rb").read(),
              "the reopened tree is saved byte for byte as it was read")
        check(open(f("containers.qvm"), "rb").read() != open(f("closed.qvm"), "rb").read(),
              "the tree file keeps the changed setting")

if __name__ == "__main__":
    sys.exit(support.main("wb_containers_e2e_", run))
