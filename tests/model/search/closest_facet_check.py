"""Reference answers for closest-facet queries on a closed triangle mesh.

Input (argv[1], text): "nv nt nq", then nv lines of x y z, nt lines of
three 0-based corner indices, nq lines of query x y z.
Output (argv[2], text), one line per query:
  open3d_distance cx cy cz winding brute_distance brute_feature
where (cx, cy, cz) is Open3D's closest point, winding the generalised winding
number of the mesh at the query (about 1 inside, 0 outside) and
brute_feature the kind of nearest feature found by brute force over all
triangles: 0 inside a facet, 1 a corner, 2 an edge.
"""

import sys

import numpy as np
import open3d as o3d


def read(path):
    with open(path) as f:
        words = f.read().split()
    nv, nt, nq = int(words[0]), int(words[1]), int(words[2])
    at = 3
    v = np.array(words[at:at + 3 * nv], dtype=np.float64).reshape(nv, 3)
    at += 3 * nv
    t = np.array(words[at:at + 3 * nt], dtype=np.int64).reshape(nt, 3)
    at += 3 * nt
    q = np.array(words[at:at + 3 * nq], dtype=np.float64).reshape(nq, 3)
    return v, t, q


def winding(v, t, p):
    a, b, c = v[t[:, 0]] - p, v[t[:, 1]] - p, v[t[:, 2]] - p
    la, lb, lc = (np.linalg.norm(x, axis=1) for x in (a, b, c))
    det = np.einsum("ij,ij->i", a, np.cross(b, c))
    div = (la * lb * lc + np.einsum("ij,ij->i", a, b) * lc + np.einsum("ij,ij->i", b, c) * la +
           np.einsum("ij,ij->i", c, a) * lb)
    return np.sum(np.arctan2(det, div)) / (2 * np.pi)


def closest_on_triangles(v, t, p):
    """Per triangle the closest point to p and its feature (0 face, 1 corner, 2 edge)."""
    a, b, c = v[t[:, 0]], v[t[:, 1]], v[t[:, 2]]
    n = len(t)
    best = np.zeros((n, 3))
    feature = np.zeros(n, dtype=np.int64)
    for k in range(n):
        A, B, C = a[k], b[k], c[k]
        ab, ac, ap = B - A, C - A, p - A
        d1, d2 = ab @ ap, ac @ ap
        if d1 <= 0 and d2 <= 0:
            best[k], feature[k] = A, 1
            continue
        bp = p - B
        d3, d4 = ab @ bp, ac @ bp
        if d3 >= 0 and d4 <= d3:
            best[k], feature[k] = B, 1
            continue
        vc = d1 * d4 - d3 * d2
        if vc <= 0 and d1 >= 0 and d3 <= 0:
            best[k], feature[k] = A + d1 / (d1 - d3) * ab, 2
            continue
        cp = p - C
        d5, d6 = ab @ cp, ac @ cp
        if d6 >= 0 and d5 <= d6:
            best[k], feature[k] = C, 1
            continue
        vb = d5 * d2 - d1 * d6
        if vb <= 0 and d2 >= 0 and d6 <= 0:
            best[k], feature[k] = A + d2 / (d2 - d6) * ac, 2
            continue
        va = d3 * d6 - d5 * d4
        if va <= 0 and (d4 - d3) >= 0 and (d5 - d6) >= 0:
            best[k], feature[k] = B + (d4 - d3) / ((d4 - d3) + (d5 - d6)) * (C - B), 2
            continue
        denom = 1 / (va + vb + vc)
        best[k], feature[k] = A + ab * (vb * denom) + ac * (vc * denom), 0
    return best, feature


def main():
    v, t, q = read(sys.argv[1])
    scene = o3d.t.geometry.RaycastingScene()
    scene.add_triangles(o3d.core.Tensor(v.astype(np.float32)), o3d.core.Tensor(t.astype(np.uint32)))
    qt = o3d.core.Tensor(q.astype(np.float32))
    dist = scene.compute_distance(qt).numpy()
    points = scene.compute_closest_points(qt)["points"].numpy()
    with open(sys.argv[2], "w") as out:
        for i, p in enumerate(q):
            cp, feature = closest_on_triangles(v, t, p)
            d = np.linalg.norm(cp - p, axis=1)
            k = int(np.argmin(d))
            out.write("%.9g %.9g %.9g %.9g %.6f %.9g %d\n" %
                      (dist[i], points[i][0], points[i][1], points[i][2], winding(v, t, p), d[k], feature[k]))


main()
