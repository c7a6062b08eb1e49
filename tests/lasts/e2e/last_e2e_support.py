"""What the end-to-end tests of the last editions share: a work folder kept
only when a check failed, with a copy of the program folder and the test
last made by the fixture tool, readers of the VRML and STL models the
program writes, and the distances of points to a mesh by Open3D.
"""

import os
import re
import struct
import subprocess
import sys

import numpy

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scanner", "e2e"))
import scan_e2e_support as support  # noqa: E402

check = support.check
e2e = support.e2e


def read(path):
    return open(path, encoding="utf-8", errors="replace").read() if os.path.exists(path) else ""


def vrml_points(path):
    """The points of the first IndexedFaceSet of a VRML file."""
    text = read(path)
    face_set = text.index("IndexedFaceSet")
    points = re.search(r"point\s*\[([^\]]*)\]", text[face_set:]).group(1)
    return numpy.array([float(x) for x in points.replace(",", " ").split()]).reshape(-1, 3)


def vrml_facet_count(path):
    """The faces of the first IndexedFaceSet of a VRML file."""
    text = read(path)
    face_set = text.index("IndexedFaceSet")
    indices = re.search(r"coordIndex\s*\[([^\]]*)\]", text[face_set:]).group(1)
    return sum(1 for x in indices.replace(",", " ").split() if int(x) < 0)


def vrml_mesh(path):
    """The points and triangles (point indices, faces fanned out) of the first
    IndexedFaceSet of a VRML file."""
    text = read(path)
    face_set = text.index("IndexedFaceSet")
    indices = re.search(r"coordIndex\s*\[([^\]]*)\]", text[face_set:]).group(1)
    faces, face = [], []
    for x in indices.replace(",", " ").split():
        if int(x) < 0:
            faces.extend([face[0], face[k], face[k + 1]] for k in range(1, len(face) - 1))
            face = []
        else:
            face.append(int(x))
    return vrml_points(path), numpy.array(faces)


def vrml_triangles(path):
    """The triangles of the first IndexedFaceSet of a VRML file, n x 3 x 3."""
    p, faces = vrml_mesh(path)
    return p[faces]


def stl_triangles(path):
    """The triangles of a binary or text STL file, n x 3 x 3."""
    data = open(path, "rb").read()
    if len(data) >= 84:
        count = struct.unpack("<I", data[80:84])[0]
        if 84 + 50 * count == len(data):
            t = numpy.zeros((count, 3, 3))
            for i in range(count):
                t[i] = numpy.array(struct.unpack("<9f", data[84 + 50 * i + 12:84 + 50 * i + 48])).reshape(3, 3)
            return t
    points = [[float(x) for x in line.split()[1:4]] for line in data.decode(errors="replace").splitlines()
              if line.strip().startswith("vertex")]
    return numpy.array(points).reshape(-1, 3, 3)


def open3d_distances(triangles, points):
    """Each point's distance to the nearest of the triangles (Open3D)."""
    import open3d as o3d
    mesh = o3d.t.geometry.TriangleMesh()
    mesh.vertex.positions = o3d.core.Tensor(triangles.reshape(-1, 3).astype(numpy.float32))
    mesh.triangle.indices = o3d.core.Tensor(numpy.arange(len(triangles) * 3, dtype=numpy.int32).reshape(-1, 3))
    scene = o3d.t.geometry.RaycastingScene()
    scene.add_triangles(mesh)
    return scene.compute_distance(o3d.core.Tensor(points.astype(numpy.float32))).numpy()


def main(prefix, run, fixture_options=()):
    """Runs run(session) on the command line's program and fixture tool,
    the test last made into the session's files; 0 when every check
    passed."""

    def body(program, fixture_maker, work):
        session = support.Session(program, work)
        made = subprocess.run([fixture_maker, session.files] + list(fixture_options), capture_output=True, text=True)
        if check(made.returncode == 0, "the test last was made: " + made.stderr):
            run(session)

    return support.main(prefix, body)
