#!/usr/bin/python3
"""Takes a turntable scan of a sphere from the scan-server simulator and
writes what the workbench keeps of each point, one point a line: x y z
quality acquisition-byte counter step rotation linear swing head-x head-y
head-z, into WORKDIR/points.txt, and the calibration document into
WORKDIR/Calibration.xml.

usage: scan_dump.py SIMULATOR WORKDIR RADIUS NOISE [--bumpy] [--box X,Y,Z] [--mesh FILE.stl]
                    [--calibration-only] [--views N] [SIMULATOR OPTIONS...]

--bumpy scans a sphere with bulges of up to 20 % of its radius instead (no
symmetry, so that every view's pose is fixed by its overlaps); --box scans a
block of those sides centred on the origin (a gauge block) and --mesh the
given STL file instead of a sphere (RADIUS is then not used);
--calibration-only writes the calibration document and scans nothing;
--views N turns the table to N views 360 / N degrees apart instead of the
prescan's eight; the further options go to the simulator (pose errors, for
instance).
"""
import os
import socket
import struct
import subprocess
import sys

import numpy as np
import open3d as o3d


def exactly(sock, n):
    data = b""
    while len(data) < n:
        part = sock.recv(n - len(data))
        if not part:
            sys.exit("connection closed")
        data += part
    return data


def next_message(sock):
    word = exactly(sock, 4)
    kind = word[0] & 127
    if kind in (5, 20, 21) or 8 <= kind <= 18 or kind in (23, 24, 27):
        (length,) = struct.unpack("<i", exactly(sock, 4))
        return kind, word + struct.pack("<i", length) + exactly(sock, length)
    if kind in (4, 26):
        header = word + exactly(sock, (45 if kind == 4 else 54) - 4)
        (n,) = struct.unpack_from("<i", header, 16)
        return kind, header + exactly(sock, 16 * n)
    sizes = {6: 32, 19: 5, 22: 48, 25: 72, 28: 48}
    return kind, word + (exactly(sock, sizes[kind] - 4) if kind in sizes else b"")


def main():
    simulator, work, radius, noise = sys.argv[1], sys.argv[2], float(sys.argv[3]), sys.argv[4]
    extra = sys.argv[5:]
    bumpy = bool(extra) and extra[0] == "--bumpy"
    if bumpy:
        extra = extra[1:]
    box = None
    if len(extra) >= 2 and extra[0] == "--box":
        box = [float(side) for side in extra[1].split(",")]
        extra = extra[2:]
    mesh_file = None
    if len(extra) >= 2 and extra[0] == "--mesh":
        mesh_file = extra[1]
        extra = extra[2:]
    calibration_only = bool(extra) and extra[0] == "--calibration-only"
    if calibration_only:
        extra = extra[1:]
    views = 0
    if len(extra) >= 2 and extra[0] == "--views":
        views = int(extra[1])
        extra = extra[2:]
    os.makedirs(work, exist_ok=True)
    if mesh_file:
        stl = mesh_file
    elif box:
        mesh = o3d.geometry.TriangleMesh.create_box(width=box[0], height=box[1], depth=box[2])
        mesh.translate((-box[0] / 2, -box[1] / 2, -box[2] / 2))
        mesh.compute_triangle_normals()
        stl = os.path.join(work, "box.stl")
        o3d.io.write_triangle_mesh(stl, mesh)
    else:
        mesh = o3d.geometry.TriangleMesh.create_sphere(radius=radius, resolution=120 if bumpy else 60)
        if bumpy:
            v = np.asarray(mesh.vertices) / radius
            scale = 1 + 0.12 * np.sin(4.3 * v[:, 0] + 0.4) * np.cos(3.7 * v[:, 1] - 0.3) + 0.08 * np.sin(5.9 * v[:, 2] + 1.1)
            mesh.vertices = o3d.utility.Vector3dVector(v * (radius * scale)[:, None])
        mesh.compute_triangle_normals()
        stl = os.path.join(work, "sphere.stl")
        o3d.io.write_triangle_mesh(stl, mesh)
    server = subprocess.Popen([simulator, "--port", "0", "--mesh", stl, "--noise", noise, "--seed", "5"] + extra,
                              stdout=subprocess.PIPE, encoding="utf-8", errors="replace")
    try:
        port = int(server.stdout.readline())
        sock = socket.create_connection(("127.0.0.1", port), timeout=60)
        next_message(sock)
        sock.sendall(struct.pack("<IB", 19, 0))
        kind, calibration = next_message(sock)
        with open(os.path.join(work, "Calibration.xml"), "wb") as out:
            out.write(calibration[8:])
        if calibration_only:
            sock.close()
            return
        lines = ["DEFINE PELVARAVERSION 4.4", "CylinderDiameter = 30.00", "DEFINE BOOLAUTOLASERADJUST True",
                 "DEFINE L0_POWER 80"]
        if views:
            # The prescan's set-up, then the views.
            lines += ["IFDEF stSwing", "  MoveSwingTo 0", "ENDIF", "LaserPower0 = L0_POWER", "LaserPower1 = off",
                      "LaserPower2 = off", "Camera0 nor BB_on", "Camera1 nor BB_on"]
            for k in range(views):
                lines += ["MoveRotateTo %.2f" % (360.0 * k / views), "include server\\ear\\Sweep.txt"]
            lines += ["LaserPower0 = 0"]
        else:
            lines += ["include server\\ear\\Prescan.txt"]
        script = "".join(line + "\r\n" for line in lines).encode()
        sock.sendall(struct.pack("<Ii", 5, len(script)) + script)
        with open(os.path.join(work, "points.txt"), "w") as out:
            while True:
                kind, message = next_message(sock)
                if kind == 28:
                    break
                if kind != 26:
                    sys.exit("message %d" % kind)
                n = struct.unpack_from("<i", message, 16)[0]
                axes = struct.unpack_from("<fff", message, 21)
                head = struct.unpack_from("<fff", message, 33)
                counter, step = struct.unpack_from("<HH", message, 45)
                for i in range(n):
                    x, y, z, q, a = struct.unpack_from("<fffHB", message, 54 + 16 * i)
                    out.write("%r %r %r %d %d %d %d %r %r %r %r %r %r\n" % ((x, y, z, q, a, counter, step) + axes + head))
        sock.close()
    finally:
        server.terminate()
        server.wait()


main()
