"""Open3D's distance of query points from a triangle mesh.

Input (argv[1], text): "nv nt nq", then nv lines of x y z, nt lines of
three 0-based corner indices, nq lines of query x y z.
Output (argv[2], text): one distance per query and line.
"""

import sys

import numpy as np
import open3d as o3d


def main():
    with open(sys.argv[1]) as f:
        words = f.read().split()
    nv, nt, nq = int(words[0]), int(words[1]), int(words[2])
    at = 3
    v = np.array(words[at:at + 3 * nv], dtype=np.float32).reshape(nv, 3)
    at += 3 * nv
    t = np.array(words[at:at + 3 * nt], dtype=np.uint32).reshape(nt, 3)
    at += 3 * nt
    q = np.array(words[at:at + 3 * nq], dtype=np.float32).reshape(nq, 3)
    scene = o3d.t.geometry.RaycastingScene()
    scene.add_triangles(o3d.core.Tensor(v), o3d.core.Tensor(t))
    dist = scene.compute_distance(o3d.core.Tensor(q)).numpy()
    with open(sys.argv[2], "w") as out:
        for d in dist:
            out.write("%.9g\n" % d)


main()
