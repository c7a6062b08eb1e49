# Wall thickness of a finished shell, measured with Open3D:
#   shell_wall_check.py SHELL.obj WALL.obj COUNT
# WALL is the shell step's output, an outer body and the inner body inside
# it; SHELL is the finished shell made from it. SHELL's facets that lie on
# WALL's outer body form its outer surface, those on the inner body its
# inner surface (the faceplate cap lies on neither). Prints the distance
# from each of COUNT points sampled evenly on the outer surface to the
# inner surface, one a line.
import sys

import numpy as np
import open3d as o3d


def load(name):
    mesh = o3d.io.read_triangle_mesh(name)
    mesh.remove_duplicated_vertices()
    return mesh


def scene(vertices, triangles):
    s = o3d.t.geometry.RaycastingScene()
    s.add_triangles(o3d.core.Tensor(vertices.astype(np.float32)), o3d.core.Tensor(triangles.astype(np.uint32)))
    return s


shell, wall, count = load(sys.argv[1]), load(sys.argv[2]), int(sys.argv[3])
bodies, _, areas = wall.cluster_connected_triangles()
bodies = np.asarray(bodies)
wv, wt = np.asarray(wall.vertices), np.asarray(wall.triangles)
outer_body = int(np.argmax(areas))
on_outer, on_inner = scene(wv, wt[bodies == outer_body]), scene(wv, wt[bodies != outer_body])

v, t = np.asarray(shell.vertices), np.asarray(shell.triangles)
centres = o3d.core.Tensor(v[t].mean(axis=1).astype(np.float32))
near = 0.02
outer = t[on_outer.compute_distance(centres).numpy() < near]
inner = t[on_inner.compute_distance(centres).numpy() < near]
if len(outer) == 0 or len(inner) == 0:
    print(-1)
    sys.exit(0)
outer_mesh = o3d.geometry.TriangleMesh(o3d.utility.Vector3dVector(v), o3d.utility.Vector3iVector(outer))
o3d.utility.random.seed(1)
points = np.asarray(outer_mesh.sample_points_uniformly(count).points).astype(np.float32)
for d in scene(v, inner).compute_distance(o3d.core.Tensor(points)).numpy():
    print('%.5f' % d)
