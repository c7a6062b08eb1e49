"""Prints whether a mesh file is edge-manifold and vertex-manifold by Open3D:
two words, "1" or "0" each. Needs Debian's python3-open3d."""

import sys

import open3d as o3d

mesh = o3d.io.read_triangle_mesh(sys.argv[1])
if len(mesh.triangles) == 0:
    print("no triangles")
    sys.exit(1)
print(int(mesh.is_edge_manifold(allow_boundary_edges=True)), int(mesh.is_vertex_manifold()))
