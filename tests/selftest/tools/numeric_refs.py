#!/usr/bin/python3
"""Computes the reference results of the test suite's numeric units from the
inputs the suite's data maker writes, and writes them as a C++ header.

    build/quick/selftest-data-maker /tmp/suite-data
    /usr/bin/python3 tests/selftest/tools/numeric_refs.py /tmp/suite-data \
        selftest/TestSuiteNumericRefs.h

Covariances, the singular value decomposition and the principal axes come
from numpy, the registrations from Open3D's point-to-point ICP. Run it again
only when the data maker's inputs change; without a data root it writes a
header of zeros, which lets the data maker be built the first time.
"""

import shutil
import struct
import subprocess
import sys

import numpy as np

# An eigenvector is fixed only up to its sign, and the workbench's sort
# gives the third variance the sign of its reordering (geometry/lyPCAUnit.h):
# per model the signs of the three axes, largest variance first, and of the
# third variance, as one run of the workbench's analysis answers them.
PCA_SIGNS = {
    "test_fig01": (1, 1, -1, -1),
    "test_fig06": (1, 1, 1, -1),
    "test_qmodel1": (1, 1, 1, 1),
    "test_qmodel2": (1, 1, 1, 1),
}

# The start poses of the first three registrations: translation, then the
# rotation of the angles (degrees) applied twice.
ICP_POSES = [
    ("test_fig00", (0, 0, 0), (1, 0, 0)),
    ("test_fig06", (1, 2, -3), (1, 12, -10)),
    ("test_fig06", (-4, 4, -4), (13, 14, -15)),
]


def load_matrix(path):
    return np.atleast_2d(np.loadtxt(path, comments="%"))


def load_stl_points(path):
    """The distinct corner points of a binary STL, in first-seen order."""
    with open(path, "rb") as f:
        data = f.read()
    (count,) = struct.unpack_from("<I", data, 80)
    seen = {}
    for i in range(count):
        values = struct.unpack_from("<12f", data, 84 + 50 * i)
        for k in range(3):
            p = values[3 + 3 * k : 6 + 3 * k]
            seen.setdefault(p, len(seen))
    return np.array(list(seen.keys()), dtype=np.float64)


def rotation(a1, a2, a3):
    c, s = np.cos, np.sin
    rx = np.array([[1, 0, 0], [0, c(a1), s(a1)], [0, -s(a1), c(a1)]])
    ry = np.array([[c(a2), 0, -s(a2)], [0, 1, 0], [s(a2), 0, c(a2)]])
    rz = np.array([[c(a3), s(a3), 0], [-s(a3), c(a3), 0], [0, 0, 1]])
    return rx @ ry @ rz


def pca(points, name):
    """Centre, variances and axes (rows), largest variance first, with the
    signs of PCA_SIGNS."""
    centre = points.mean(axis=0)
    values, vectors = np.linalg.eigh(np.cov(points.T))
    order = np.argsort(values)[::-1]
    values, axes = values[order], vectors[:, order].T.copy()
    signs = PCA_SIGNS[name]
    for k in range(3):
        axes[k] *= signs[k] * np.sign(axes[k][np.argmax(np.abs(axes[k]))])
    values[2] *= signs[3]
    return centre, values, axes


def icp(source, target, iterations):
    """Open3D point-to-point ICP of Source onto Target from the identity:
    the transform and the mean distance of the moved points to their
    nearest target points."""
    import open3d as o3d

    src = o3d.geometry.PointCloud(o3d.utility.Vector3dVector(source))
    dst = o3d.geometry.PointCloud(o3d.utility.Vector3dVector(target))
    criteria = o3d.pipelines.registration.ICPConvergenceCriteria(
        relative_fitness=0, relative_rmse=0, max_iteration=iterations)
    result = o3d.pipelines.registration.registration_icp(
        src, dst, 1000.0, np.eye(4),
        o3d.pipelines.registration.TransformationEstimationPointToPoint(), criteria)
    t = np.asarray(result.transformation)
    moved = source @ t[:3, :3].T + t[:3, 3]
    tree = o3d.geometry.KDTreeFlann(dst)
    dists = [np.sqrt(tree.search_knn_vector_3d(p, 1)[2][0]) for p in moved]
    return t, float(np.mean(dists)), moved


def c_array(values, fmt="%.12g"):
    a = np.asarray(values)
    if a.ndim == 0:
        return fmt % a
    return "{" + ", ".join(c_array(v, fmt) for v in a) + "}"


def main():
    root = sys.argv[1] if len(sys.argv) > 2 else None
    out_name = sys.argv[-1]
    z = np.zeros
    refs = {
        "cov1": z((3, 3)), "cov2": z((4, 4)), "figcov": z((3, 3, 3)), "u5": z((6, 4)), "s5": z((4, 4)),
        "v5": z((4, 4)), "mean1": 0.0, "mean2": 0.0, "pca01": (z(3), z(3), z((3, 3))),
        "pca06": (z(3), z(3), z((3, 3))), "err": z((4, 2)), "tref": z((4, 2, 4, 4)),
    }
    if root:
        data = root + "/UnitTest/TestData/"
        models = root + "/UnitTest/TestModels/"
        refs["cov1"] = np.cov(load_matrix(data + "test_matrix_covariance_x_1.m").T)
        refs["cov2"] = np.cov(load_matrix(data + "test_matrix_covariance_x_2.m").T)
        figs = [load_matrix(models + "test_fig0%d.m" % i) for i in range(3)]
        refs["figcov"] = np.array([np.cov(f) for f in figs])
        refs["mean1"], refs["mean2"] = figs[1].mean(), figs[2].mean()
        u, s, vt = np.linalg.svd(load_matrix(data + "test_lapack_svd_x_5.m"), full_matrices=False)
        refs["u5"], refs["s5"], refs["v5"] = u, np.diag(s), vt.T
        refs["pca01"] = pca(load_stl_points(models + "test_fig01.stl"), "test_fig01")
        refs["pca06"] = pca(load_stl_points(models + "test_fig06.stl"), "test_fig06")
        for run in range(4):
            if run < 3:
                name, t, angles = ICP_POSES[run]
                target = load_stl_points(models + name + ".stl")
                r = rotation(*np.radians(angles))
                moving = (target + np.array(t, dtype=np.float64)) @ (r @ r).T
            else:
                poses = []
                for name in ("test_qmodel1", "test_qmodel2"):
                    p = load_stl_points(models + name + ".stl")
                    centre, _, axes = pca(p, name)
                    poses.append((p - centre) @ axes.T)
                target, moving = poses
            for step, iterations in enumerate((10, 100)):
                transform, err, moving = icp(moving, target, iterations)
                # Rounded: the last digits vary with Open3D's threads.
                refs["tref"][run, step] = np.round(transform, 9)
                refs["err"][run, step] = round(err, 9)

    def pca_ref(name, ref):
        centre, values, axes = ref
        order = [axes[k][j] for j in range(3) for k in range(3)]
        return ("inline constexpr TTestSuitePcaRef %s{%s, %s, %s};\n"
                % (name, c_array(centre, "%.6ff"), c_array(values, "%.6ff"), c_array(order, "%.6ff")))

    with open(out_name, "w") as out:
        out.write("#pragma once\n")
        out.write("// The reference results of the suite's numeric units, computed once by\n"
                  "// tests/selftest/tools/numeric_refs.py (numpy, Open3D) from the inputs the\n"
                  "// data maker writes; made by that script, not edited by hand.\n\n")
        out.write("struct TTestSuitePcaRef {\n  float Centre[3];\n  float Values[3];\n"
                  "  // Axes[k][j] in the order Axes[0][0], Axes[1][0], Axes[2][0], Axes[0][1], ...\n"
                  "  float Axes[9];\n};\n\n")
        out.write("inline constexpr double kTestMatrixCovariance1[3][3] = %s;\n" % c_array(refs["cov1"]))
        out.write("inline constexpr double kTestMatrixCovariance2[4][4] = %s;\n" % c_array(refs["cov2"]))
        out.write("// test_fig00, test_fig01 and test_fig02.\n")
        out.write("inline constexpr double kTestFigCovariance[3][3][3] = %s;\n" % c_array(refs["figcov"]))
        out.write("inline constexpr double kTestFig01Mean = %s;\n" % c_array(refs["mean1"]))
        out.write("inline constexpr double kTestFig02Mean = %s;\n" % c_array(refs["mean2"]))
        out.write("inline constexpr double kTestLapackSvdU5[6][4] = %s;\n" % c_array(refs["u5"]))
        out.write("inline constexpr double kTestLapackSvdS5[4][4] = %s;\n" % c_array(refs["s5"]))
        out.write("inline constexpr double kTestLapackSvdV5[4][4] = %s;\n" % c_array(refs["v5"]))
        out.write(pca_ref("kTestFig01Pca", refs["pca01"]))
        out.write(pca_ref("kTestFig06Pca", refs["pca06"]))
        out.write("// Per registration, the runs of 10 and of 100 iterations.\n")
        out.write("inline constexpr double kICPTestErr[4][2] = %s;\n" % c_array(refs["err"]))
        out.write("inline constexpr double kICPTestTransforms[4][2][4][4] = %s;\n" % c_array(refs["tref"]))
    # In the house style, so that a new run shows only the values that changed.
    if shutil.which("clang-format"):
        subprocess.run(["clang-format", "-i", out_name], check=True)


if __name__ == "__main__":
    main()
