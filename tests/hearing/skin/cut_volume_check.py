# The volume of a closed mesh's part on the side y < 0, closed by the plane
# y = 0: Open3D clips the mesh, and since the plane passes through the
# origin the cap adds nothing to the sum of the signed tetrahedra from the
# origin. Prints the volume.
import sys

import numpy as np
import open3d as o3d

mesh = o3d.t.geometry.TriangleMesh.from_legacy(o3d.io.read_triangle_mesh(sys.argv[1]))
# The side the normal points to is kept.
half = mesh.clip_plane(point=[0.0, 0.0, 0.0], normal=[0.0, -1.0, 0.0])
v = half.vertex.positions.numpy().astype(np.float64)
f = half.triangle.indices.numpy()
volume = np.sum(np.einsum("ij,ij->i", v[f[:, 0]], np.cross(v[f[:, 1]], v[f[:, 2]]))) / 6.0
print(f"{abs(volume):.6f}")
