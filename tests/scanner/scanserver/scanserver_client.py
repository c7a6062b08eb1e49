#!/usr/bin/python3
"""An independent client of the scan-server simulator (socket and struct
only): it takes the scanner information, polls the calibration, sends a
start script and decodes every batch up to the scan-finished message, then
checks the points against the mesh with Open3D: distances within four noise
widths, a turntable's coverage, and the quality and mask codes.

usage: scanserver_client.py SIMULATOR WORKDIR
"""
import math
import os
import socket
import struct
import subprocess
import sys

import numpy as np
import open3d as o3d

NOISE = 0.01


def fail(text):
    print("FAIL: " + text)
    sys.exit(1)


class Messages:
    def __init__(self, sock):
        self.sock = sock

    def exactly(self, n):
        data = b""
        while len(data) < n:
            part = self.sock.recv(n - len(data))
            if not part:
                fail("connection closed")
            data += part
        return data

    def next(self):
        word = self.exactly(4)
        kind = word[0] & 127
        if kind in (5, 20, 21) or 8 <= kind <= 18 or kind in (23, 24, 27):
            (length,) = struct.unpack("<i", self.exactly(4))
            return kind, word + struct.pack("<i", length) + self.exactly(length)
        if kind in (4, 26):
            header = word + self.exactly((45 if kind == 4 else 54) - 4)
            (n,) = struct.unpack_from("<i", header, 16)
            return kind, header + self.exactly(16 * n)
        sizes = {6: 32, 19: 5, 22: 48, 25: 72, 28: 48}
        if kind in sizes:
            return kind, word + self.exactly(sizes[kind] - 4)
        return kind, word


class ServerError(Exception):
    pass


def scan(sock, m):
    lines = ["DEFINE PELVARAVERSION 4.4", "CylinderDiameter = 30.00", "DEFINE BOOLAUTOLASERADJUST True",
             "DEFINE L0_POWER 80", "include server\\ear\\Prescan.txt"]
    script = "".join(line + "\r\n" for line in lines).encode()
    sock.sendall(struct.pack("<Ii", 5, len(script)) + script)
    points, qualities, masks, steps, counters = [], [], [], set(), []
    while True:
        kind, message = m.next()
        if kind == 21:
            raise ServerError(message[8:].decode("utf-8", "replace"))
        if kind == 28:
            break
        if kind != 26:
            fail("unexpected message %d" % kind)
        n = struct.unpack_from("<i", message, 16)[0]
        counter, step = struct.unpack_from("<HH", message, 45)
        counters.append(counter)
        steps.add(step)
        for i in range(n):
            x, y, z, q, a = struct.unpack_from("<fffHB", message, 54 + 16 * i)
            points.append((x, y, z))
            qualities.append(q)
            masks.append(a & 3)
    return points, qualities, masks, steps, counters


def main():
    simulator, work = sys.argv[1], sys.argv[2]
    os.makedirs(work, exist_ok=True)
    mesh = o3d.geometry.TriangleMesh.create_sphere(radius=12.0, resolution=40)
    mesh.compute_triangle_normals()
    stl = os.path.join(work, "sphere.stl")
    o3d.io.write_triangle_mesh(stl, mesh)
    control = os.path.join(work, "object.txt")
    if os.path.exists(control):
        os.remove(control)
    server = subprocess.Popen([simulator, "--port", "0", "--mesh", stl, "--noise", str(NOISE), "--seed", "3",
                               "--mesh-control", control],
                              stdout=subprocess.PIPE, encoding="utf-8", errors="replace")
    try:
        port = int(server.stdout.readline())
        sock = socket.create_connection(("127.0.0.1", port), timeout=60)
        m = Messages(sock)
        kind, info = m.next()
        if kind != 25:
            fail("first message %d, not scanner information" % kind)
        axes = struct.unpack_from("<i", info, 8)[0]
        version = info[52:72].split(b"\0")[0].decode("utf-8", "replace")
        if axes != 3 or version != "3.4.4" or struct.unpack_from("<i", info, 48)[0] != 1000:
            fail("scanner information: %d axes, version %r" % (axes, version))
        sock.sendall(struct.pack("<IB", 19, 0))
        kind, calibration = m.next()
        if kind != 20 or b"<Calibrations>" not in calibration:
            fail("calibration answer %d" % kind)
        points, qualities, masks, steps, counters = scan(sock, m)
        # The object on the turntable changes: the next start script scans
        # the STL the control file names; a file that cannot be read is a
        # server error, and the object stays the last one.
        small = o3d.geometry.TriangleMesh.create_sphere(radius=6.0, resolution=30)
        small.compute_triangle_normals()
        small_stl = os.path.join(work, "small.stl")
        o3d.io.write_triangle_mesh(small_stl, small)
        with open(control, "w") as f:
            f.write(small_stl + "\n")
        second = np.array(scan(sock, m)[0], dtype=np.float32)
        radii = np.linalg.norm(second, axis=1)
        if len(second) < 1000 or radii.max() > 6.1 or radii.min() < 5.5:
            fail("after the control file named the small sphere: %d points, radii %.2f..%.2f"
                 % (len(second), radii.min(), radii.max()))
        with open(control, "w") as f:
            f.write(os.path.join(work, "missing.stl") + "\n")
        try:
            scan(sock, m)
            fail("a missing object file was not refused")
        except ServerError as e:
            if "Cannot load the object to scan" not in str(e):
                fail("missing object file: " + str(e))
        sock.close()
    finally:
        server.terminate()
        server.wait()
    if counters != list(range(len(counters))):
        fail("batch counters are not the scan lines in order")
    if steps != set(range(1, 9)):
        fail("step indices %s, not the eight views" % sorted(steps))
    pts = np.array(points, dtype=np.float32)
    if len(pts) < 5000:
        fail("only %d points" % len(pts))
    scene = o3d.t.geometry.RaycastingScene()
    scene.add_triangles(o3d.t.geometry.TriangleMesh.from_legacy(mesh))
    distance = scene.compute_distance(o3d.core.Tensor(pts)).numpy()
    if distance.max() > 4 * NOISE + 0.03:  # 0.03: a record of two disagreeing cameras
        fail("a point lies %.4f mm from the mesh" % distance.max())
    # A turntable scan sees the sphere all round: every 10-degree sector
    # about the Y axis holds points, and the band from the bottom to the top.
    angles = np.degrees(np.arctan2(pts[:, 2], pts[:, 0]))
    sectors = set(np.floor((angles + 180) / 10).astype(int) % 36)
    if len(sectors) != 36:
        fail("only %d of 36 sectors seen" % len(sectors))
    if pts[:, 1].max() < 9 or pts[:, 1].min() > -9:
        fail("height range %.1f..%.1f" % (pts[:, 1].min(), pts[:, 1].max()))
    q = np.array(qualities)
    a = np.array(masks)
    if set(q) != {5, 10, 20, 30}:
        fail("quality codes %s" % sorted(set(q)))
    if not (np.all(a[q == 30] == 3) and set(a[q == 20]) <= {1, 2} and set(a[q == 10]) == {1, 2}):
        fail("masks do not match the quality codes")
    print("OK: %d points in %d batches, max distance %.4f mm" % (len(pts), len(counters), distance.max()))


main()
