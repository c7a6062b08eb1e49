#!/usr/bin/python3
"""End to end: the scanning workflow in the real program.

Our scan-server simulator (on a free loopback port, which the scan settings'
store names) scans a known ear impression; the program starts as the
scanning edition with a job file ("-f") and auto-exit, and one click on
Scan makes the saved, triangulated model. Checked: the scan starts without
a question on a fresh skin; the gauge's label shows the post-processing
text; the result is closed by admesh and edge-manifold by Open3D and lies
within three noise widths of the impression (Open3D's distances); the
scan information reads as the workflow builds it; the model and its line
in ScanInfo.txt are written (read back with admesh and field by field) and
the program ends by itself. The finished scan's window is pictured.

Usage: scan_workflow_e2e.py PATH/TO/workbench PATH/TO/scanserver-sim PATH/TO/agent-sim
"""

import datetime
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scanner", "e2e"))
import scan_e2e_support as support  # noqa: E402

check = support.check
e2e = support.e2e
PYTHON = "/usr/bin/python3"
NOISE = 0.01
# The simulator's own sampling (200 rays per laser fan, a scan line every
# half millimetre): coarser scans leave clusters too small for the
# triangulation's reduction.
SCAN_OPTIONS = []

# An ear impression: a canal that narrows and bends off a rounder concha,
# about 20 x 28 mm, closed.
IMPRESSION = """
import sys
import numpy as np, open3d as o3d
mesh = o3d.geometry.TriangleMesh.create_sphere(radius=1.0, resolution=80)
v = np.asarray(mesh.vertices)
t = (v[:, 1] + 1) / 2
r = 9.0 * (1 - 0.55 * t ** 1.5)
out = np.stack([r * v[:, 0] * (1 + 0.15 * np.cos(3 * np.pi * t)) + 6.0 * t ** 2, 14.0 * v[:, 1], r * v[:, 2] * 0.8],
               axis=1)
mesh.vertices = o3d.utility.Vector3dVector(out)
mesh.compute_triangle_normals()
o3d.io.write_triangle_mesh(sys.argv[1], mesh)
"""

# Open3D on a result: facet count, edge-manifold, and the distances of its
# vertices to the impression's surface (mean and 95th percentile).
MEASURE = """
import sys
import numpy as np, open3d as o3d
mesh = o3d.io.read_triangle_mesh(sys.argv[1])
mesh.merge_close_vertices(1e-6)
body = o3d.t.geometry.TriangleMesh.from_legacy(o3d.io.read_triangle_mesh(sys.argv[2]))
scene = o3d.t.geometry.RaycastingScene()
scene.add_triangles(body)
d = scene.compute_distance(o3d.core.Tensor(np.asarray(mesh.vertices), dtype=o3d.core.Dtype.Float32)).numpy()
print(len(mesh.triangles), int(mesh.is_edge_manifold(allow_boundary_edges=False)), "%.5f" % d.mean(),
      "%.5f" % np.percentile(d, 95))
"""


def python(script, *args):
    said = subprocess.run([PYTHON, "-c", script] + list(args), capture_output=True, text=True)
    if said.returncode != 0:
        sys.stdout.write(said.stderr)
    return said.stdout.split()


def admesh_report(stl):
    report = subprocess.run(["admesh", stl], capture_output=True, text=True).stdout
    figures = {}
    for line in report.splitlines():
        match = re.match(r"(Number of facets|Facets with \d disconnected edges?|Number of parts)\s*:\s*(\d+)", line)
        if match:
            figures[match.group(1)] = int(match.group(2))
    return figures


def definitions(components):
    lines = ['<SkinDefinitions ver="1.5">', '  <Form name="Scan Preferences 1" Name="Scan Preferences 1">']
    lines += ['    <Component Name="%s" Value="%s"/>' % item for item in components.items()]
    return "\n".join(lines + ["  </Form>", "</SkinDefinitions>", ""])


class Program:
    """The program as edition 4 with a command script; the scan server's
    port in the user's settings store and the data root below the work
    folder."""

    def __init__(self, session, port, components):
        self.session = session
        quorin = os.path.join(session.config, "quorin")
        os.makedirs(quorin, exist_ok=True)
        open(os.path.join(quorin, "Pelvara.xml"), "w").write(definitions(components))
        open(os.path.join(quorin, "registry.txt"), "w").write(
            "[SOFTWARE\\\\Quorin\\\\Scanner]\ni:ScanServerPort=%d\n" % port)
        self.data = os.path.join(session.work, "data")
        os.makedirs(self.data, exist_ok=True)

    def run(self, name, arguments, lines, timeout=200):
        f = self.session.f
        script = f(name + "-script.txt")
        open(script, "w").write("\n".join(lines + [""]))
        environment = dict(os.environ)
        environment.update({"XDG_CONFIG_HOME": self.session.config, "XDG_RUNTIME_DIR": self.session.runtime,
                            "HOME": self.session.work, "QT_QPA_PLATFORM": "xcb",
                            "WB_PROGRAM_DIR": self.session.folder + "/", "WB_DATA_ROOT": self.data + "/"})
        with open(f(name + "-stderr.txt"), "w") as err:
            process = subprocess.Popen([self.session.executable, "--edition", "4", "--command-script", script]
                                       + arguments, cwd=self.session.work, env=environment, stdout=err, stderr=err)
            try:
                process.wait(timeout=timeout)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
                check(False, "%s: the program ended within %d s" % (name, timeout))
        output = open(f(name + "-stderr.txt"), errors="replace").read()
        return process.returncode, output


def script_ran(name, returncode, output):
    if not check(re.search(r"command-script: \[ *\d+ ms\] done, 0 failed", output) is not None,
                 "%s: every command of the script succeeded" % name):
        sys.stdout.write(output[-6000:])
    check(returncode == 0, "%s: the program exited with 0 (got %s)" % (name, returncode))


def start_simulator(session, name, extra=()):
    f = session.f
    sim = subprocess.Popen([session.simulator, "--port", "0", "--mesh", f("impression.stl"), "--noise", str(NOISE),
                            "--seed", "7", "--log", f(name + "-sim.log")] + SCAN_OPTIONS + list(extra),
                           stdout=subprocess.PIPE, text=True)
    return sim, int(sim.stdout.readline())


EAR = {"ComboBoxTS0ApplicationType": 1, "EditTreeFileName": "Trees\\ScanningTreeEarImpression.qvm",
       "EditApplicationXmlFile": "Trees\\PelvaraEarImpression.xml", "CheckBoxAutoExit": -1,
       "CheckBoxShowScanInfo": -1, "ComboBoxFinalView": 1, "CheckBoxPromptCylinderDiam": 0}


def run_single_ear(session):
    """One click on Scan: scanned, post-processed, saved under the job's
    name, the program ends."""
    f = session.f
    sim, port = start_simulator(session, "ear")
    program = Program(session, port, EAR)
    result = f("ear-result.stl")
    open(f("job.xml"), "w").write("<Job><HearingAid><ScanModel>ear-result.stl</ScanModel></HearingAid></Job>\n")
    try:
        code, output = program.run("ear", ["-f", f("job.xml")], [
            "wait-activation", "wait 500", "skin-text " + f("ear-fresh.txt"),
            "skin-click btnekScanPerformScan",
            "wait-terminate 150000",
            "gauge-labels " + f("ear-gauge.txt"),
            "skin-text " + f("ear-done.txt"),
            "save-window-png " + f("ear-window.png"),
            "save-view-png " + f("ear-view.png"),
        ])
    finally:
        sim.terminate()
        sim.wait()
    session.keep_pictures("scan-workflow-e2e-", ["ear-window.png", "ear-view.png"])
    script_ran("single ear", code, output)
    fresh = open(f("ear-fresh.txt")).read() if os.path.exists(f("ear-fresh.txt")) else ""
    check(" fresh 1 " in fresh, "single ear: the skin starts fresh (%r)" % fresh.splitlines()[:2])
    questions = [line for line in output.splitlines() if line.startswith("Confirmation:")]
    check(not any("You are about to start a scan" in q for q in questions),
          "single ear: Scan on a fresh skin asks nothing (%r)" % questions)
    labels = open(f("ear-gauge.txt")).read().splitlines() if os.path.exists(f("ear-gauge.txt")) else []
    check("Post-processing. The object may now be removed from the scanner." in labels,
          "single ear: the gauge's label showed the post-processing text (%r)" % labels)
    # The information dialog, as the message sink echoed it.
    info = re.search(r"Information: (Scan time : \d+ secs\r?\n.*?Acquisition date: \d{4}-\d\d-\d\d)", output, re.S)
    if check(info is not None, "single ear: the scan information was shown"):
        lines = info.group(1).replace("\r", "").split("\n")
        check(len(lines) == 5 and re.fullmatch(r"Total time : \d+ secs", lines[1]) is not None
              and re.fullmatch(r"Number of scan points: \d+", lines[2]) is not None
              and re.fullmatch(r"Final number of triangles: \d+", lines[3]) is not None,
              "single ear: the information reads time, time, points, triangles, date: %r" % lines)
    if not check(os.path.exists(result), "single ear: the model was saved under the job's name"):
        return
    figures = admesh_report(result)
    open_edges = sum(v for k, v in figures.items() if k.startswith("Facets with"))
    check(figures.get("Number of facets", 0) > 2000 and open_edges == 0,
          "single ear: admesh reads a closed mesh (%r)" % figures)
    said = python(MEASURE, result, f("impression.stl"))
    if check(len(said) == 4, "single ear: Open3D measured the result (%r)" % said):
        print("single ear: %s facets, mean distance %s mm, 95th percentile %s mm" % (said[0], said[2], said[3]))
        check(said[1] == "1", "single ear: the result is edge-manifold by Open3D")
        check(float(said[2]) <= 3 * NOISE, "single ear: the result lies within 3 noise widths of the impression "
              "on average (%s mm)" % said[2])
    info_file = f("ScanInfo.txt")
    if check(os.path.exists(info_file), "single ear: ScanInfo.txt was written beside the model"):
        line = open(info_file, newline="").read()
        check(line.endswith("\r\n") and line.count("\r\n") == 1, "single ear: one line was appended")
        fields = line.rstrip("\r\n").split(";")
        check(len(fields) == 14, "single ear: the line has 14 fields (%r)" % fields)
        if len(fields) == 14:
            check(fields[0] == "File name" and fields[1] == result, "single ear: the file name field %r" % fields[1])
            check(fields[2] == "Scan time" and fields[3].isdigit() and fields[4] == "Total time"
                  and fields[5].isdigit(), "single ear: the two times %r" % fields[2:6])
            check(fields[6] == "Number of scan points" and int(fields[7]) > 1000, "scan points %r" % fields[6:8])
            check(fields[8] == "Final number of points" and fields[10] == "Final number of triangles"
                  and int(fields[11]) == figures.get("Number of facets"),
                  "single ear: the final counts are the saved model's (%r)" % fields[8:12])
            check(fields[12] == "Acquisition date" and fields[13] == datetime.date.today().isoformat(),
                  "single ear: the acquisition date %r" % fields[12:])


def run(program, simulator, work):
    session = support.Session(program, work)
    session.simulator = simulator
    session.agent = os.path.abspath(sys.argv[3]) if len(sys.argv) > 3 else None
    python(IMPRESSION, session.f("impression.stl"))
    run_single_ear(session)


if __name__ == "__main__":
    sys.exit(support.main("wb_scan_workflow_e2e_", run))
